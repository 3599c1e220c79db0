#pragma once
// A language file of the test's own, chosen and loaded for the life of the object.
#include <windows.h>

#include <fstream>
#include <string>

#include "core/FileName.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/TranslateService.h"

namespace TestSupport {

// A language file active for the life of the object; the language folder is left as found.
// It holds the translation service, for programs that do not start one themselves.
class LanguageFile {
public:
    explicit LanguageFile(const std::wstring& content) {
        CreateDirectoryW(System::FileName::expanded(L"%Language%").c_str(), nullptr);
        std::ofstream out(path_.c_str(), std::ios::binary);
        out << System::toUtf8(content);
        out.close();
        service().setLanguage(L"zz");
        service().loadLanguageFile();
    }
    ~LanguageFile() {
        DeleteFileW(path_.c_str());
        service().setLanguage(L"");
        service().loadLanguageFile();
        Translate::active = false;
    }

private:
    Translate::TranslateService& service() { return *service_; }
    System::Singleton<Translate::TranslateService>::Holder service_;
    std::wstring path_ = System::FileName::expanded(L"%Language%\\zz.kvl2");
};

}  // namespace TestSupport
