#pragma once

namespace Translate {

// Translation of user-interface texts through the chosen language file. First form: no language file is active, texts pass unchanged.
class TranslateService {
public:
    TranslateService() = default;
    TranslateService(const TranslateService&) = delete;
    TranslateService& operator=(const TranslateService&) = delete;
};

}  // namespace Translate
