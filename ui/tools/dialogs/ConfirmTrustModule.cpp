/*
 * Assembles confirmation dialogs from shared pieces: a warning header, the file or file list, the
 * notices and a pair of confirm and decline buttons. Each exec method adds its items from top to
 * bottom and finishes with run, which sets the button mode and opens the dialog. The result of
 * create is passed back unchanged as the answer.
 */
#include "ui/tools/dialogs/ConfirmTrustModule.h"

#include "core/Singleton.h"
#include "core/TranslateService.h"

namespace Dialog {
namespace {

constexpr const wchar_t* kInstallHeader = L"下記のプラグインまたはスクリプトのファイルをインストールします";
constexpr const wchar_t* kUninstallHeader = L"下記のプラグインまたはスクリプトのファイルをアンインストールします";

// The word stays Japanese unless a translation is active and its service exists.
std::wstring markWord(const wchar_t* word) {
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    return Translate::active && translate ? translate->name().translate(word) : word;
}

}  // namespace

// With kOverwrite, "a.dll" becomes "a.dll (上書き)"; kPlain and any value outside the enum return the
// path as it is.
std::wstring ConfirmTrustModule::markedPath(const std::wstring& path, int mark) {
    if (mark == kOverwrite) return path + L" (" + markWord(L"上書き") + L")";
    if (mark == kDelete) return path + L" (" + markWord(L"削除") + L")";
    return path;
}

void ConfirmTrustModule::addHeader(const wchar_t* text) {
    // A null module handle selects the system's own warning icon, which is shared and must not be
    // destroyed.
    addStatic(text)->icon = LoadIconW(nullptr, IDI_WARNING);
    addMargin(4);
}

void ConfirmTrustModule::addFileList() {
    fileList = add<DialogItemListView<PackageFileView>>(128, false, false);
    fileList->addColumn(L"", 0);
}

void ConfirmTrustModule::addWarnings(const wchar_t* notice, const wchar_t* decline) {
    addMargin(8);
    addStatic(L"プラグインやスクリプトは有用ですがマルウェア等のプログラムが含まれるリスクがあります");
    addStatic(L"信頼できる開発元から提供されていることを確認して使用してください");
    addMargin(4);
    addStatic(notice)->bold = true;
    addMargin(8);
    addConfirmButton(L"このプラグイン・スクリプトを信頼して使用する", decline);
}

bool ConfirmTrustModule::run(HWND owner) {
    // Has to be set before create, which builds the dialog from what has been prepared up to then.
    buttonMode = 3;
    return create(0, owner);
}

bool ConfirmTrustModule::execAdded(const std::wstring& key) {
    addHeader(L"下記のプラグインまたはスクリプトのファイルが追加されています");
    auto* file = addStatic(key);
    // The border and bold face are set on the item before run creates the dialog.
    file->style |= WS_BORDER;
    file->bold = true;
    addWarnings(L"※使用しない場合はファイルを削除してください", L"使用しない");
    return run(nullptr);
}

bool ConfirmTrustModule::execTrust(const std::wstring& path, bool overwrite) {
    addHeader(kInstallHeader);
    auto* file = addStatic(markedPath(path, overwrite ? kOverwrite : kPlain));
    file->style |= WS_BORDER;
    file->bold = true;
    addWarnings(L"※インストール後にアプリケーションを再起動します");
    return run(nullptr);
}

bool ConfirmTrustModule::execInstall(const std::vector<std::pair<std::wstring, int>>& rows, const std::wstring& text) {
    addHeader(kInstallHeader);
    // The package's text gets its box of fixed height only if there is one; an empty text leaves
    // no gap above the list.
    if (!text.empty()) add<DialogItemStaticText>(nullptr, text)->height = 128;
    // Sets fileList, so it must come before the loop that adds rows.
    addFileList();
    for (const auto& [path, mark] : rows) fileList->addRow(std::make_unique<PackageFileView>(markedPath(path, mark)));
    addWarnings(L"※インストール後にアプリケーションを再起動します");
    return run(nullptr);
}

bool ConfirmTrustModule::execUninstall(HWND owner, const std::vector<std::wstring>& paths) {
    addHeader(kUninstallHeader);
    addFileList();
    for (const auto& path : paths) fileList->addRow(std::make_unique<PackageFileView>(path));
    addMargin(8);
    addStatic(L"※アンインストール後にアプリケーションを再起動します")->bold = true;
    addMargin(8);
    // Uninstalling trusts nothing new, so this dialog skips addWarnings and adds a confirm button
    // with its own wording.
    addConfirmButton(L"このプラグイン・スクリプトをアンインストールする", L"アンインストールしない");
    return run(owner);
}

}  // namespace Dialog
