#pragma once
// The footer status line and the main window's title: the two footer templates of the style
// settings ("FooterLeft" and "FooterRight" of section "Format") expanded with the current
// project's and scene's values, and the project file's name with "*" while it has unsaved changes.
#include <cstdint>
#include <string>

#include "core/EventService.h"

namespace Component {

class StatusComponent : public Event::EventInstance {
public:
    StatusComponent();
    StatusComponent(const StatusComponent&) = delete;
    StatusComponent& operator=(const StatusComponent&) = delete;

    // The text of one template variable ("SceneName", ...); an unknown name gives nothing and
    // a warning in the log.
    std::wstring expandStatusVariable(const std::wstring& name) const;
    const std::wstring& leftText() const { return left_; }
    const std::wstring& rightText() const { return right_; }
    // How often the templates were expanded (an unchanged frame does not expand them again).
    int expansions() const { return expansions_; }
    void show() {}

private:
    void updateInformation();
    void updateTimes();
    void updateFooter();
    void updateTitle();
    // Refreshes the times and the footer when the frame or the scene's end moved.
    void frameMoved(int32_t frame);

    std::wstring leftTemplate_, rightTemplate_;
    std::wstring left_, right_;
    int32_t lastFrame_ = -1, lastEndFrame_ = -1;
    bool modified_ = false;
    int expansions_ = 0;
    std::wstring projectName_, sceneName_, resolution_, frameRate_, samplingRate_;
    std::wstring currentTime_, totalTime_, currentFrame_, totalFrame_;
};

}  // namespace Component
