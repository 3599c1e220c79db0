/*
 * Keeps the footer texts and the window title in step with the current scene and project. Events
 * drive it: handlers store each value as a ready string, then the two footer templates are
 * expanded from those strings. The strings must therefore be refreshed before updateFooter runs,
 * or the footer shows old values. The title is built separately, from the project path and the
 * last reported modified state.
 */
#include "ui/tools/StatusComponent.h"

#include "core/FileName.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "effect/EffectItem.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "window/WindowService.h"

namespace Component {
namespace {

Edit::EditService* editService() { return System::Singleton<Edit::EditService>::instance(); }

std::shared_ptr<Edit::Scene> currentScene() {
    auto* edit = editService();
    return edit ? edit->currentScene : nullptr;
}

std::wstring formatTime(double seconds) {
    wchar_t text[16];
    System::formatTimeCentiseconds(text, seconds);
    return text;
}

// Gives an empty template when the settings service or the key is absent, which leaves that side
// of the footer empty.
std::wstring readTemplate(const char* key) {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    return settings ? settings->format().findValue(key).toStringOr(L"") : std::wstring();
}

}  // namespace

StatusComponent::StatusComponent()
    : leftTemplate_(readTemplate("FooterLeft")), rightTemplate_(readTemplate("FooterRight")) {
    auto* events = eventService();
    // Without the event service nothing is subscribed, so no update starts from here.
    if (!events) return;
    events->sceneChanged.add(eventOwner(), [this](int) {
        updateInformation();
        updateTimes();
        updateFooter();
        updateTitle();
    });
    events->cursorFrameChanged.add(eventOwner(), [this](int frame) { frameMoved(frame); });
    events->objectChanged.add(eventOwner(), [this](std::shared_ptr<Edit::Object>) {
        // An edit can move the scene's end while the cursor stays, so it goes through the same
        // check as a cursor move.
        if (auto scene = currentScene()) frameMoved(scene->cursorFrame);
    });
    events->modifiedChanged.add(eventOwner(), [this](bool modified) {
        modified_ = modified;
        updateTitle();
    });
}

void StatusComponent::frameMoved(int32_t frame) {
    auto scene = currentScene();
    int32_t end = scene ? scene->lastFrame : 0;
    // Skips formatting when neither number changed. An object edit that leaves the last frame
    // alone thus costs no footer update.
    if (frame == lastFrame_ && end == lastEndFrame_) return;
    lastFrame_ = frame;
    lastEndFrame_ = end;
    updateTimes();
    updateFooter();
}

void StatusComponent::updateInformation() {
    auto* edit = editService();
    auto scene = currentScene();
    // With no scene the earlier strings stay as they are.
    if (!edit || !scene) return;
    projectName_ = edit->project.path.empty() ? std::wstring()
                                              : System::FileName::getBaseName(System::FileName::expanded(edit->project.path));
    sceneName_ = scene->name;
    resolution_ = System::formatText(L"%dx%d", scene->width, scene->height);
    // The rate is a fraction: 30000 over 1001 is about 29.97. The audio rate is divided by 1000,
    // so 44100 becomes 44.1.
    std::string fps = Effect::formatDouble(double(scene->videoRate) / double(scene->videoScale));
    std::string khz = Effect::formatDouble(scene->audioRate / 1000.0);
    frameRate_ = System::fromAnsi(fps) + L"fps";
    samplingRate_ = System::fromAnsi(khz) + L"khz";
}

void StatusComponent::updateTimes() {
    auto scene = currentScene();
    if (!scene) return;
    // Recorded here too, because a scene change calls this directly; frameMoved then compares with
    // the new scene's numbers.
    lastFrame_ = scene->cursorFrame;
    lastEndFrame_ = scene->lastFrame;
    double secondsPerFrame = double(scene->videoScale) / double(scene->videoRate);
    currentTime_ = formatTime(scene->cursorFrame * secondsPerFrame);
    // Frames count from 0, so the length is lastFrame + 1: at 30 frames a second a last frame of
    // 299 gives 300 frames and 10 seconds. The current time has no such addition, so the first
    // frame shows as time 0 but as frame 1.
    totalTime_ = formatTime((scene->lastFrame + 1) * secondsPerFrame);
    currentFrame_ = std::to_wstring(scene->cursorFrame + 1);
    totalFrame_ = std::to_wstring(scene->lastFrame + 1);
}

// Names must match exactly, case included. An unknown one is logged at each expansion and replaced
// by nothing.
std::wstring StatusComponent::expandStatusVariable(const std::wstring& name) const {
    const std::pair<const wchar_t*, const std::wstring*> values[] = {
        {L"ProjectName", &projectName_},   {L"SceneName", &sceneName_},     {L"Resolution", &resolution_},
        {L"FrameRate", &frameRate_},       {L"SamplingRate", &samplingRate_}, {L"CurrentTime", &currentTime_},
        {L"TotalTime", &totalTime_},       {L"CurrentFrame", &currentFrame_}, {L"TotalFrame", &totalFrame_},
    };
    for (const auto& [key, value] : values)
        if (name == key) return *value;
    System::Log::warnW("Component::StatusComponent::expandStatusVariable", L"invalid footer text variable. {%s}",
                       name.c_str());
    return {};
}

void StatusComponent::updateFooter() {
    ++expansions_;
    auto lookup = [this](const std::wstring& name) { return expandStatusVariable(name); };
    // Expansion works in place, so it runs on copies and the templates keep their placeholders for
    // the next update.
    left_ = leftTemplate_;
    right_ = rightTemplate_;
    System::expandPlaceholders(left_, lookup);
    System::expandPlaceholders(right_, lookup);
    Window::WindowFooter::setText(left_.c_str(), right_.c_str());
}

void StatusComponent::updateTitle() {
    auto* edit = editService();
    auto* window = System::Singleton<Window::WindowService>::instance();
    if (!edit || !window) return;
    // Only the part after the last backslash is shown: "C:\work\a.dat" gives "a.dat", or "a.dat*"
    // with unsaved changes.
    const std::wstring& path = edit->project.path;
    if (path.empty()) {
        // An unsaved project shows the program's title, marked too once it holds changes.
        window->setTitle(modified_ ? std::wstring(Window::WindowService::kTitle) + L"*" : L"");
        return;
    }
    std::wstring name = path.substr(path.rfind(L'\\') + 1);  // npos + 1 is 0: the whole path
    window->setTitle(!name.empty() && modified_ ? name + L"*" : name);
}

}  // namespace Component
