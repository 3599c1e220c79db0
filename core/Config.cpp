/*
 * Fills a group of typed fields from a settings document and writes them back. load remembers the
 * document and save writes to it later, also from the destructor, so a bound document has to
 * outlive the group.
 */
#include "core/Config.h"

#include "core/SettingService.h"
#include "core/Singleton.h"

#include <cstdio>
#include <exception>

#include "core/Text.h"

namespace System {

void Config::Int::load(const IniFile::VALUE& value) {
    if (!parseInt(value.text, *field_)) reset();
}

void Config::Int::store(IniFile::VALUE& value) const { value.text = std::to_string(*field_); }

void Config::Float::load(const IniFile::VALUE& value) {
    if (!parseFloat(value.text, *field_)) reset();
}

void Config::Float::store(IniFile::VALUE& value) const {
    // The largest float has 39 digits before the point and %f adds 6 after it, so 64 characters
    // are enough; 0.5 is stored as 0.500000.
    char text[64];
    snprintf(text, sizeof text, "%f", double(*field_));
    value.text = text;
}

void Config::String::load(const IniFile::VALUE& value) { utf8ToWide(value.text, *field_); }

void Config::String::store(IniFile::VALUE& value) const { wideToUtf8(field_->c_str(), value.text); }

void Config::load(IniFile* document) {
    if (!section_) return;
    // Bound before the section is looked up, so save can create a section that was missing.
    document_ = document;
    if (!document || !document->hasSection(section_)) {
        for (auto& p : parameters_) p->reset();
        return;
    }
    IniFile::SectionRef section = document->getSection(section_);
    for (auto& p : parameters_) {
        try {
            auto found = section.values().find(std::string_view(p->key()));
            if (found != section.values().end())
                p->load(found->second);
            else
                p->reset();
        } catch (const std::exception&) {
            // A value that throws resets only its own field, and the loop goes on.
            p->reset();
        }
    }
}

void Config::save() {
    if (!section_ || !document_) return;
    document_->getOrCreateSection(section_);
    for (const auto& p : parameters_) p->store(document_->getOrCreateValue(section_, p->key()));
}

}  // namespace System

namespace System {

void Config::loadUser() {
    auto* settings = Singleton<Setting::SettingService>::instance();
    load(settings ? &settings->userSetting() : nullptr);
}

}  // namespace System
