#pragma once
// The program's icon in the notification area, shown with the balloon "ファイル出力が完了しました"
// when an export ends and removed five seconds later or when the program ends.
namespace Window {

class NotifyIcon {
public:
    static constexpr unsigned kShowMs = 5000;

    static void showBalloon();
    static void remove();
    static bool shown();
};

}  // namespace Window
