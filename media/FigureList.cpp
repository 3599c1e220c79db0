#include "media/FigureList.h"

#include "core/File.h"
#include "core/FileName.h"

namespace Resource {

FigureList::FigureList() : choices_(Effect::EffectItemSelect::SharedList::createSharedList()) {
    for (const wchar_t* name : {L"背景", L"円", L"四角形", L"三角形", L"五角形", L"六角形", L"星型", L"ハート"}) {
        names_.emplace_back(name);
        svgPaths_.emplace_back();
    }
    auto files = System::File::findFiles(System::FileName::expanded(L"%Figure%\\*.svg"));
    for (const auto* entry : System::File::sortFileList(files)) {
        names_.push_back(System::FileName::getBaseName(entry->path));
        svgPaths_.push_back(entry->path);
    }
    for (int32_t i = 0; i < getCount(); ++i) choices_->addItem(i, names_[size_t(i)]);
}

FigureList& FigureList::shared() {
    static FigureList list;
    return list;
}

}  // namespace Resource
