// The input plug-in dialog driven by drags, keys and its row menu: extensions cleaned in place,
// a reader dragged to the top asked first after OK, Cancel keeping the old order.
#include <gtest/gtest.h>

#include "DialogsTestSupport.h"
#include "plugin/InputService.h"
#include "project/EditService.h"
#include "project/UndoService.h"
#include "ui/tools/dialogs/InputPluginDialog.h"

namespace {

using namespace TestSupport;

// Runs the real input plug-in dialog on a worker of simulated mouse and key input, then checks
// what the shared input service holds afterwards. The fixture copies each reader's config before a
// test and puts it back after it, since the dialog edits the live readers. Each test passes
// runDriven one callback that opens the dialog and another that drives its window; texts seen
// while it is open go into locals that are compared once it has closed.
constexpr const wchar_t* kCaption = L"入力プラグインの設定";

struct InputPluginDialog : ::testing::Test {
    MainWindow main{1600, 1000};  // room for the tall list dialogs centred on it
    Attended attended;
    System::Singleton<Undo::UndoService>::Holder undo;
    System::Singleton<Edit::EditService>::Holder edit;
    Plugin::InputService& input = *System::Singleton<Plugin::InputService>::instance();
    // Keyed by reader address rather than by row, so a config returns to its own reader even after
    // a drag has changed the order.
    std::vector<std::pair<Plugin::InputPlugin*, Plugin::InputPlugin::Config>> saved;

    InputPluginDialog() {
        for (const auto& reader : input.readers()) saved.emplace_back(reader.get(), reader->config);
    }
    ~InputPluginDialog() override {
        // All configs go back before the extension list is updated, so the update works from the
        // restored values.
        for (auto& [reader, config] : saved) reader->config = config;
        input.updateExtTypeList();
    }
    std::vector<std::wstring> order() const {
        std::vector<std::wstring> names;
        for (const auto& reader : input.readers()) names.push_back(reader->name());
        return names;
    }
    // Goes through the row halfway before the target, so the list sees movement while the button
    // is down: from 4 to 0 passes over row 2.
    void drag(HWND list, int from, int to) {
        mouse(0, cellCentre(list, from, 0));
        mouse(MOUSEEVENTF_LEFTDOWN);
        moveTo(cellCentre(list, (from + to) / 2, 0));
        moveTo(cellCentre(list, to, 0));
        mouse(MOUSEEVENTF_LEFTUP);
        settle();
    }
};

// Row 0 shows the cleaning: ".MP4; .Mov" loses its dots, semicolon, space and capitals and is kept
// as the single extension "mp4mov". Row 1 shows that emptying a cell brings the default list back.
TEST_F(InputPluginDialog, ExtensionsAreCleanedAndAnEmptyCellRestoresTheDefault) {
    ASSERT_GE(input.readers().size(), 2u);
    std::wstring typed, cleared, defaults;
    bool confirmed = runDriven(L"#32770", kCaption, [&] { return Dialog::InputPluginDialog().exec(); },
                               [&](HWND window) {
                                   HWND list = FindWindowExW(window, nullptr, WC_LISTVIEWW, nullptr);
                                   // Read before any edit; the later comparison holds only if
                                   // reader 1 starts with its default list.
                                   defaults = cellText(list, 1, 1);
                                   HWND editor = FindWindowExW(list, nullptr, L"Edit", nullptr);
                                   click(cellCentre(list, 0, 1));
                                   // Selects the whole text, so that typing replaces the old list
                                   // instead of adding to it.
                                   SendMessageW(editor, EM_SETSEL, 0, -1);
                                   typeText(L".MP4; .Mov");
                                   key(VK_RETURN);
                                   typed = cellText(list, 0, 1);
                                   click(cellCentre(list, 1, 1));
                                   SendMessageW(editor, EM_SETSEL, 0, -1);
                                   key(VK_BACK);
                                   key(VK_RETURN);
                                   cleared = cellText(list, 1, 1);
                                   click(centreOf(GetDlgItem(window, 6)));
                               });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(typed, L"mp4mov");
    EXPECT_EQ(cleared, defaults);
    EXPECT_EQ(input.readers()[0]->getExtList(), std::vector<std::wstring>{L"mp4mov"});
    EXPECT_TRUE(input.readers()[1]->config.ext.empty()) << "the default list is stored as none";
}

TEST_F(InputPluginDialog, AReaderDraggedToTheTopIsAskedFirstAfterOkAndCancelKeepsTheOrder) {
    const std::vector<std::wstring> before = order();
    const size_t last = before.size() - 1;
    // Cancel comes first: it leaves the order alone, so "before" still describes the starting rows
    // when the OK pass drags the same last row.
    for (bool ok : {false, true}) {
        bool confirmed = runDriven(L"#32770", kCaption, [&] { return Dialog::InputPluginDialog().exec(); },
                                   [&](HWND window) {
                                       drag(FindWindowExW(window, nullptr, WC_LISTVIEWW, nullptr), int(last), 0);
                                       click(centreOf(GetDlgItem(window, ok ? 6 : IDCANCEL)));
                                   });
        EXPECT_EQ(confirmed, ok);
        EXPECT_EQ(order().front(), ok ? before[last] : before[0]);
    }
    Plugin::InputPlugin& first = *input.readers().front();
    for (const auto& ext : first.getExtList()) {
        for (const auto* map : {&input.videoMap(), &input.audioMap(), &input.imageMap()}) {
            auto it = map->find(ext);
            // A reader's extension need not be in all three maps; where it is found, the moved
            // reader must head the list of candidates.
            if (it != map->end()) {
                EXPECT_EQ(it->second.front().get(), &first) << System::toUtf8(ext);
            }
        }
    }
}

}  // namespace
