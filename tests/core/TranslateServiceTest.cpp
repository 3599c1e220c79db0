/*
 * Checks how translations are loaded from .kvl2 files, looked up by section, chosen automatically
 * and installed from outside. Most tests write small files into the language folder, set a
 * language, load it and then compare lookups; the files must exist before the load, and
 * setLanguage comes before loadLanguageFile. The active flag and the UI language hook are shared
 * by the whole process, so the fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ModalRecord.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/Text.h"
#include "core/TranslateService.h"

using Translate::TranslateService;

namespace {

// Turns a null lookup result into visible text, so that it fails a comparison instead of being
// read as a string.
std::string utf8(const wchar_t* text) { return text ? System::toUtf8(text) : "(null)"; }

struct TranslateFixture : ::testing::Test {
    std::wstring folder = System::FileName::expanded(L"%Language%");
    ModalRecord modal{L"modal-translate.txt"};

    // The language folder is shared with other tests: it is left as empty as it was found.
    void clearLanguageFiles() {
        // The pattern also catches supplementary files such as en.extra.kvl2, which would
        // otherwise add entries to a later test.
        for (const auto& f : System::File::findFiles(folder + L"\\*.kvl2", folder)) DeleteFileW(f.path.c_str());
    }
    // Clears the folder before the test as well as after it, since a run that was cut short may
    // have left files behind. The fixed US English answer keeps the automatic choice independent
    // of the machine's own language.
    void SetUp() override {
        clearLanguageFiles();
        TranslateService::userUILanguage = [] { return (unsigned short)MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US); };
    }
    void TearDown() override {
        clearLanguageFiles();
        TranslateService::userUILanguage = nullptr;
        Translate::active = false;
    }
    void write(const std::wstring& path, const std::wstring& text) {
        // Binary mode keeps the line ends as given; text mode would turn \r\n into \r\r\n. The
        // stream closes on return, so the file is complete before a service loads it.
        std::ofstream out(path.c_str(), std::ios::binary);
        out << System::toUtf8(text);
    }
    void writeLanguage(const std::wstring& name, const std::wstring& text) { write(folder + L"\\" + name, text); }
};

}  // namespace

TEST_F(TranslateFixture, MainFileWinsOverSupplementaryAndLineBreaksMatch) {
    // The doubled backslash puts a literal \n into the file, and the lookup below finds that key
    // by a real line break. A stands in both files with different values, B just in the
    // supplementary one, which also uses bare line feeds.
    writeLanguage(L"en.kvl2", L"; comment\r\n[Message]\r\nA=x\r\nzwei\\nZeilen=two\\nlines\r\n");
    writeLanguage(L"en.extra.kvl2", L"[Message]\nA=y\nB=z\n[Menu]\nファイル=File\n");
    TranslateService service;
    service.setLanguage(L"en");
    service.loadLanguageFile();
    EXPECT_TRUE(Translate::active);
    EXPECT_EQ(utf8(service.message().translate(L"A")), "x");
    EXPECT_EQ(utf8(service.message().translate(L"B")), "z");
    EXPECT_EQ(utf8(service.message().translate(L"zwei\nZeilen")), "two\nlines");
    EXPECT_EQ(utf8(service.translate(L"ファイル", L"Menu")), "File");
    // A text without an entry comes back as it is, and null stays null.
    EXPECT_EQ(utf8(service.message().translate(L"未訳")), utf8(L"未訳"));
    EXPECT_EQ(service.message().translate(static_cast<const wchar_t*>(nullptr)), nullptr);
}

TEST_F(TranslateFixture, EffectSectionsFallBackOnlyInTranslateEffect) {
    // 半径 has a different value in each table, so the result tells which one answered; サイズ is in
    // the Effect table alone and can be found from ぼかし just by falling back.
    writeLanguage(L"de.kvl2", L"[Effect]\nサイズ=Größe\n半径=Radius (allgemein)\n[ぼかし]\n半径=Radius\n");
    TranslateService service;
    service.setLanguage(L"de");
    service.loadLanguageFile();
    const struct {
        const wchar_t* text;
        const wchar_t* section;
        bool effect;
        const char* expected;
    } cases[] = {
        {L"半径", L"ぼかし", true, "Radius"},              // the effect's own table first
        {L"サイズ", L"ぼかし", true, "Größe"},              // then the Effect table
        {L"サイズ", L"ぼかし", false, "サイズ"},            // translate does not fall back
        {L"サイズ", L"Effect", false, "Größe"},
        {L"サイズ", L"Effects", false, "サイズ"},           // no such table
        {L"サイズ", L"不明", true, "Größe"},                 // no table for the effect
    };
    for (const auto& c : cases) {
        const wchar_t* got = c.effect ? service.translateEffect(c.text, c.section) : service.translate(c.text, c.section);
        EXPECT_EQ(utf8(got), c.expected) << utf8(c.text) << " in " << utf8(c.section);
    }
    EXPECT_EQ(System::toUtf8(service.translateEffectString(L"サイズ", L"ぼかし")), "Größe");
}

TEST_F(TranslateFixture, AutomaticChoiceTakesFirstListedLanguageExceptOnJapaneseSystems) {
    writeLanguage(L"en.kvl2", L"[Message]\nA=en\n");
    writeLanguage(L"en.more.kvl2", L"[Message]\nB=en\n");
    writeLanguage(L"fr.kvl2", L"[Message]\nA=fr\n");
    TranslateService service;  // starts with "*"
    auto list = service.getLanguageList();
    // The three entries are the default one, en and fr; the two en files count as one language.
    ASSERT_EQ(list.size(), 3u);  // each language once
    EXPECT_EQ(System::toUtf8(list[0]), "Default");
    // Compared with the list's own first language rather than a fixed code. No load was requested
    // here, yet the choice is already made.
    EXPECT_EQ(System::toUtf8(service.language()), System::toUtf8(list[1]));
    EXPECT_TRUE(Translate::active);

    TranslateService::userUILanguage = [] { return (unsigned short)MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT); };
    // The service now reports a concrete language, so "*" is set again to have the choice made
    // anew under the Japanese UI language. It ends in an empty name, which leaves translation
    // inactive.
    service.setLanguage(L"*");
    service.loadLanguageFile();
    EXPECT_EQ(service.language(), L"");
    EXPECT_FALSE(Translate::active);
}

TEST_F(TranslateFixture, MissingMainFileIsActiveAndUnchanged) {
    TranslateService service;
    service.setLanguage(L"xx");
    service.loadLanguageFile();
    // Being active follows from having a language chosen, not from finding its file: SetUp removed
    // every .kvl2 file, so no entry for A exists and the text comes back as is.
    EXPECT_TRUE(Translate::active);
    EXPECT_EQ(System::toUtf8(service.language()), "xx");
    EXPECT_EQ(utf8(service.message().translate(L"A")), "A");
}

TEST_F(TranslateFixture, DroppedLanguageFileIsInstalledAndAnnouncedInItsLanguage) {
    std::wstring source = System::FileName::expanded(L"%AppData%\\drop");
    System::File::createDirectory(source);
    write(source + L"\\fr.kvl2", L"[Message]\n言語ファイルを設定しました=Fichier de langue installé\n");
    TranslateService service;
    // Starts from no language, so the "fr" seen below can come only from registering the file.
    service.setLanguage(L"");
    int relabelled = 0;
    service.addRelabelHandler(&relabelled, [&] { ++relabelled; });
    service.registerLanguageFile(source + L"\\fr.kvl2");
    EXPECT_EQ(GetFileAttributesW((folder + L"\\fr.kvl2").c_str()) != INVALID_FILE_ATTRIBUTES, true);
    EXPECT_EQ(System::toUtf8(service.language()), "fr");
    EXPECT_EQ(relabelled, 1);
    // The French text exists just in the dropped file, so the new language must be loaded before
    // the box is shown. A recorded box is title, tab, text and line feed.
    EXPECT_EQ(modal.boxes(), "Kelvra Tobrin2\tFichier de langue installé\n");

    // A failed registration must leave the current language in place.
    EXPECT_THROW(service.registerLanguageFile(source + L"\\missing.kvl2"), std::exception);
    EXPECT_EQ(System::toUtf8(service.language()), "fr");
}
