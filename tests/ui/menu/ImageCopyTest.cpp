// The Edit menu's image copies of the cursor frame: the render thread posts the picture and the
// clipboard gets a 24-bit DIB, or a 32-bit one with alpha. The DIBs are kept as .bmp files for
// ImageMagick (image_copy.sh).
#include "MenuFixture.h"
#include "common/ClipboardDib.h"
#include "core/FileName.h"
#include "effect/EffectBase.h"
#include "effect/EffectItem.h"
#include "project/EditCommand.h"
#include "project/UpdateSection.h"

namespace {

using namespace MenuTest;

std::vector<uint8_t> copyThroughMenu(const wchar_t* item) {
    const DWORD before = GetClipboardSequenceNumber();
    Fixture::choose(1, item);
    for (int waited = 0; waited < 20000 && GetClipboardSequenceNumber() == before; waited += 10) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        pump();
    }
    return TestSupport::readClipboardDib();
}

TEST_F(Fixture, TheImageCopiesGiveA24BitAndA32BitDibOfTheCursorFrame) {
    scene().width = 160, scene().height = 120;
    // A red picture of 40 x 30 (made by ImageMagick) in the middle of a transparent background.
    const std::wstring path = System::FileName::expanded(L"%AppData%\\menu\\red.png");
    Edit::EditCommand::createObject(L"画像ファイル", 0, 0, [&path](const auto& object, Edit::UpdateSection&) {
        for (const auto& item : object->effects.front()->items)
            if (item->getFilePath()) {
                item->setFilePath(path);
                break;
            }
    });
    ASSERT_EQ(scene().getLayerObjectList(0).objects.size(), 1u);
    const struct {
        const wchar_t* item;
        int bits;
        const char* file;
    } cases[] = {{L"クリップボードにイメージをコピー", 24, "menu-copy-24.bmp"},
                 {L"クリップボードにイメージをコピー(背景透過)", 32, "menu-copy-32.bmp"}};
    for (const auto& c : cases) {
        std::vector<uint8_t> dib = copyThroughMenu(c.item);
        ASSERT_GE(dib.size(), sizeof(BITMAPINFOHEADER)) << c.bits;
        const auto& header = *reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
        EXPECT_EQ(header.biBitCount, c.bits);
        EXPECT_EQ(header.biWidth, 160);
        EXPECT_EQ(header.biHeight, 120);
        ASSERT_GE(dib.size(), header.biSize + header.biSizeImage);
        TestSupport::writeBmp(c.file, std::vector<uint8_t>(dib.begin(), dib.begin() + long(header.biSize + header.biSizeImage)));
    }
}

}  // namespace
