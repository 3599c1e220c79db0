/*
 * Exercises the still-picture and numbered-series writers by creating output files from a small
 * scene and checking names, return values, files on disk and the frames requested. Each writer
 * turns a path, a scene and a source into an output file object, and its save call pulls the
 * pictures. The suite setup must run first, because the writers' messages are read back from the
 * record file named in the environment. Tests that change environment variables or the shared
 * pattern flag put them back, since later tests run in the same process.
 */
#include <gtest/gtest.h>
#include <objbase.h>

#include "ExportFixture.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "media/ImageService.h"
#include "plugin/ImageFileSave.h"

using namespace ExportTest;
using Plugin::OutputSceneInfo;

namespace {

class ImageFileSaveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // COM is initialised on this thread before the image service is acquired, and the service
        // is held for the whole suite rather than per test.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        System::Singleton<Media::ImageService>::acquire();
        ensureUnattended();
    }
    static void TearDownTestSuite() { System::Singleton<Media::ImageService>::release(); }

    // A fresh folder for one test's images.
    static std::string folder(const char* name) {
        std::string path = outputFolder() + "\\" + name;
        CreateDirectoryA(path.c_str(), nullptr);
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            // The listing also returns the dot entries, but DeleteFileA does not remove
            // directories, so only plain files go. Leftovers from an earlier run would otherwise
            // satisfy exists or trigger the overwrite question.
            do DeleteFileA((path + "\\" + data.cFileName).c_str());
            while (FindNextFileA(find, &data));
            FindClose(find);
        }
        return path;
    }

    // Leaves the selection and cursor at their defaults; a test that depends on them sets them
    // itself. The last frame is inclusive, so 10 frames end at 9.
    static OutputSceneInfo scene(int frames) {
        OutputSceneInfo s;
        s.lastFrame = frames - 1;
        s.width = 6;
        s.height = 4;
        return s;
    }

    static bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    // Returns everything recorded so far, including messages of earlier tests, so callers note the
    // size first and look only past it. The variable is set by ensureUnattended, and a record not
    // yet created reads as empty.
    static std::string modalRecord() {
        auto bytes = readFile(getenv("KELVRA2_UNATTENDED"));
        return std::string(bytes.begin(), bytes.end());
    }
};

std::string narrow(const std::wstring& text) { return System::toUtf8(text); }

}  // namespace

// Names carry as many digits as the frame count has, numbered from 0 whatever the first frame.
TEST_F(ImageFileSaveTest, NumberedNames) {
    struct Case {
        int frames;
        const char* chosen;
        const char* first;
        const char* last;
        int kind;
    };
    // The width follows the count and not the highest number: 1000 frames give four digits
    // although the last image is 0999. The a.b.JPG row shows that the number goes before the last
    // dot and that the extension matches in either case but keeps its spelling.
    std::string dir = folder("names");
    const Case cases[] = {
        {250, "clip.png", "clip000.png", "clip249.png", 1},
        {1000, "clip.png", "clip0000.png", "clip0999.png", 1},
        {10, "a.b.JPG", "a.b00.JPG", "a.b09.JPG", 2},
        {1, "one.png", "one0.png", "one0.png", 1},
        {0, "none.png", "none0.png", "none0.png", 1},  // no frames: one digit, nothing written
    };
    Plugin::SequentialFileSave writer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        OutputSceneInfo s = scene(c.frames ? c.frames : 5);
        // The selection is inclusive, so 3 to 2 holds 2 - 3 + 1 = 0 frames, while the scene itself
        // still has five.
        if (!c.frames) s.selectionStart = 3, s.selectionEnd = 2;
        // Creating the file and asking for names needs no frames, so a null source is enough here.
        auto file = writer.createOutputFile(widen(dir + "\\" + c.chosen), s, nullptr);
        ASSERT_TRUE(file);
        // The writer returns the base type; the cast reaches the image kind and the name function
        // of the numbered file.
        auto* numbered = static_cast<Plugin::SequentialFileSaveFile*>(file.get());
        EXPECT_EQ(numbered->imageKind, c.kind);
        EXPECT_EQ(narrow(numbered->getImageName(0)), dir + "\\" + c.first);
        // The max keeps the empty case at image 0 instead of -1.
        EXPECT_EQ(narrow(numbered->getImageName(std::max(0, c.frames - 1))), dir + "\\" + c.last);
    }
}

// Only png and jpg are taken; an existing name asks once, and Cancel (the default) refuses.
TEST_F(ImageFileSaveTest, NumberedRefusals) {
    std::string dir = folder("refuse");
    Plugin::SequentialFileSave writer;
    size_t before = modalRecord().size();
    EXPECT_FALSE(writer.createOutputFile(widen(dir + "\\clip.jpeg"), scene(10), nullptr));
    // Searching from the old size ignores the same text left by an earlier refusal.
    EXPECT_NE(modalRecord().find("対応していないファイル拡張子です", before), std::string::npos);

    // Ten frames give two digits, so this name collides with the middle of the series. A check of
    // the first name alone, clip00.png, would miss it.
    writeFile(dir + "\\clip05.png", {1});  // image 5 of 10
    before = modalRecord().size();
    EXPECT_FALSE(writer.createOutputFile(widen(dir + "\\clip.png"), scene(10), nullptr));
    std::string asked = modalRecord().substr(before);
    // The record holds a backslash and the letter n where the message has a line break, hence the
    // doubled backslash.
    EXPECT_NE(asked.find("同名のファイルが存在しています\\n上書きしますか？"), std::string::npos);
    // The second search starts one past the first hit, so it finds something only if the question
    // was recorded twice.
    EXPECT_EQ(asked.find("同名", asked.find("同名") + 1), std::string::npos);  // asked once

    // With this answer supplied, the call that was just refused goes through, although clip05.png
    // is still there.
    _putenv("KELVRA2_MODAL_ANSWERS=1");
    EXPECT_TRUE(writer.createOutputFile(widen(dir + "\\clip.png"), scene(10), nullptr));
    // Assigning nothing removes the variable, so later tests get the default answer again.
    _putenv("KELVRA2_MODAL_ANSWERS=");
}

// The series covers the export range; a frame that is not delivered ends it.
TEST_F(ImageFileSaveTest, NumberedSeriesWritesRange) {
    struct Case {
        int missing;
        int written;
    };
    // Frames 2 to 5 make four images. Frame -1 is never requested, so the first case writes them
    // all; with frame 4 missing, only frames 2 and 3 arrive and two images remain.
    for (Case c : {Case{-1, 4}, Case{4, 2}}) {
        SCOPED_TRACE(c.missing);
        // The folder is emptied for each case; otherwise the second would find the four images of
        // the first.
        std::string dir = folder("series");
        OutputSceneInfo s = scene(8);
        s.selectionStart = 2;
        s.selectionEnd = 5;
        auto source = std::make_shared<SyntheticSource>(s);
        source->missing = {c.missing};
        Plugin::SequentialFileSave writer;
        auto file = writer.createOutputFile(widen(dir + "\\seq.png"), s, source);
        ASSERT_TRUE(file);
        // A series cut short by a missing frame still reports success, so the files have to be
        // counted.
        EXPECT_TRUE(file->save());
        // Four images need one digit, and the numbering starts at 0 although the range starts at
        // 2. Index 4 checks that nothing is written past the end.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(exists(dir + "\\seq" + std::to_string(i) + ".png"), i < c.written) << i;
        EXPECT_EQ(source->requested.front(), 2);
    }
}

// Single pictures take the cursor frame (clamped to the scene), whatever the selection.
TEST_F(ImageFileSaveTest, StillPicturesTakeCursorFrame) {
    std::string dir = folder("still");
    OutputSceneInfo s = scene(10);
    s.selectionStart = 2;
    s.selectionEnd = 4;
    // Frame 7 lies outside the selection 2 to 4, so a writer that used the selection would request
    // a different frame.
    s.cursorFrame = 7;
    struct Requested : SyntheticSource {
        using SyntheticSource::SyntheticSource;
        std::shared_ptr<Media::ImageBuffer> getVideo(int frame, uint32_t format, int flag) override {
            // Noted before the base call, so a format is logged even when the frame is then
            // refused.
            formats.push_back(format);
            return SyntheticSource::getVideo(frame, format, flag);
        }
        std::vector<uint32_t> formats;
    };
    auto source = std::make_shared<Requested>(s);
    Plugin::PngFileSave png;
    EXPECT_TRUE(png.createOutputFile(widen(dir + "\\a.png"), s, source)->save());
    png.settings.transparent = 0;
    EXPECT_TRUE(png.createOutputFile(widen(dir + "\\b.png"), s, source)->save());
    Plugin::JpgFileSave jpg;
    EXPECT_TRUE(jpg.createOutputFile(widen(dir + "\\c.jpg"), s, source)->save());
    // Past the last frame, 9, so the request must be clamped to it. The source does no range check
    // and would deliver frame 40.
    s.cursorFrame = 40;
    EXPECT_TRUE(jpg.createOutputFile(widen(dir + "\\d.jpg"), s, source)->save());
    EXPECT_EQ(source->requested, (std::vector<int>{7, 7, 7, 9}));
    // The PNG writer asks for format 87 while transparency is on and 88 once it is off; the JPEG
    // writer asks for 88.
    EXPECT_EQ(source->formats, (std::vector<uint32_t>{87, 88, 88, 88}));
    for (const char* name : {"a.png", "b.png", "c.jpg", "d.jpg"}) EXPECT_TRUE(exists(dir + "\\" + name)) << name;

    source->missing = {7};
    s.cursorFrame = 7;
    // Unlike the numbered series, a single picture whose frame is missing fails, and no file may
    // be left behind.
    EXPECT_FALSE(png.createOutputFile(widen(dir + "\\e.png"), s, source)->save());
    EXPECT_FALSE(exists(dir + "\\e.png"));
}

// Pins the defaults as well as the wording: transparency on and quality 90. The text is built from
// the current settings, so changing the field changes the next answer.
TEST_F(ImageFileSaveTest, WriterTextsAndKinds) {
    Plugin::PngFileSave png;
    Plugin::JpgFileSave jpg;
    Plugin::SequentialFileSave numbered;
    EXPECT_EQ(narrow(png.getSettingText()), "PNGファイル(透過付き)");
    png.settings.transparent = 0;
    EXPECT_EQ(narrow(png.getSettingText()), "PNGファイル(透過無し)");
    EXPECT_EQ(narrow(jpg.getSettingText()), "JPEG品質:90");
    EXPECT_EQ(narrow(numbered.getSettingText()), "PNG透明色あり / JPEG品質:90");
    EXPECT_EQ(png.kindFlags, 13u);
    EXPECT_EQ(jpg.kindFlags, 13u);
    EXPECT_EQ(numbered.kindFlags, 5u);
    EXPECT_EQ(numbered.settingsSection, "Output.連番ファイル出力");
    // The filter contains embedded NULs, so the length is given: 24 characters, a NUL, 12
    // characters and two NULs make 39. Without it the string would stop at the first NUL.
    EXPECT_EQ(jpg.fileFilter, std::wstring(L"JPEG File (*.jpg;*.jpeg)\0*.jpg;*.jpeg\0\0", 39));
}

// Files for the tool check (avi_tools.sh): pictures with the straight RGBA or RGB bytes
// ImageMagick should read from them.
TEST_F(ImageFileSaveTest, ToolExport) {
    if (!getenv("KELVRA2_EXPORT_DIR")) GTEST_SKIP() << "run by the tool check";
    std::string dir = outputFolder();
    OutputSceneInfo s = scene(12);
    s.width = 10;
    s.height = 6;
    s.cursorFrame = 3;
    // Must be set before the transparent picture is saved and stay set until the expected bytes
    // below are computed.
    SyntheticSource::transparentPattern = true;
    auto source = std::make_shared<SyntheticSource>(s);
    Plugin::PngFileSave png;
    ASSERT_TRUE(png.createOutputFile(widen(dir + "\\png_alpha.png"), s, source)->save());
    png.settings.transparent = 0;
    ASSERT_TRUE(png.createOutputFile(widen(dir + "\\png_opaque.png"), s, source)->save());
    Plugin::JpgFileSave jpg;
    jpg.settings.quality = 95;
    ASSERT_TRUE(jpg.createOutputFile(widen(dir + "\\jpg_q95.jpg"), s, source)->save());
    jpg.settings.quality = 20;
    ASSERT_TRUE(jpg.createOutputFile(widen(dir + "\\jpg_q20.jpg"), s, source)->save());
    Plugin::SequentialFileSave numbered;
    auto series = numbered.createOutputFile(widen(dir + "\\seq.png"), s, source);
    ASSERT_TRUE(series);
    ASSERT_TRUE(series->save());

    std::vector<uint8_t> rgba, rgb;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            uint8_t p[4];
            // The 3 is the cursor frame set above; both must change together.
            for (int b = 0; b < 4; ++b) p[b] = SyntheticSource::pixel(3, x, y, b, 87);
            // Undoes the premultiplication. At pixel (0, 0) the stored B, G, R are 3, 8, 13 with
            // alpha 51, which gives the straight RGBA 65, 40, 15, 51.
            auto straight = [&](uint8_t c) { return uint8_t(p[3] == 255 ? c : c * 5); };
            rgba.insert(rgba.end(), {straight(p[2]), straight(p[1]), straight(p[0]), p[3]});
            uint8_t q[3];
            // Format 88 takes the plain pattern even while the transparent flag is set, so these
            // bytes need no conversion beyond the swap to R, G, B.
            for (int b = 0; b < 3; ++b) q[b] = SyntheticSource::pixel(3, x, y, b, 88);
            rgb.insert(rgb.end(), {q[2], q[1], q[0]});
        }
    SyntheticSource::transparentPattern = false;
    writeFile(dir + "\\png_alpha.rgba.raw", rgba);
    writeFile(dir + "\\png_opaque.rgb.raw", rgb);
}
