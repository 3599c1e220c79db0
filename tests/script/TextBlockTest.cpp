// The "<? ?>" blocks of the text object, run by the default runtime in its restricted state at the
// object's frame: each block is replaced by what it passed to mes, a block failing as it runs by nothing.
#include <gtest/gtest.h>

#include "../core/LogCapture.h"
#include "effects/object/TextInput.h"
#include "script/ScriptLimits.h"
#include "ScriptFixture.h"

namespace {

// A text object made as the registry makes one, on the fixture's object at frame 150 (its 50th).
std::shared_ptr<Effect::TextInput> makeText() {
    auto templ = std::make_shared<Effect::TextInput>();
    templ->createResource();
    auto text = std::static_pointer_cast<Effect::TextInput>(templ->create());
    text->shareResource(*templ);
    ScriptTest::keep().push_back(templ);
    return text;
}

struct TextObject {
    std::shared_ptr<Effect::TextInput> text = makeText();
    ScriptTest::ScriptObject scene{text};
};

TEST(TextBlock, BlocksAreReplacedByTheirOutput) {
    struct Case {
        const wchar_t* text;
        const wchar_t* expanded;
        int failures;  // "script exception" lines
    } cases[] = {
        {L"plain text", L"plain text", 0},
        {L"a<?=1+2?>b", L"a3b", 0},
        {L"frame <?=obj.frame?> of <?=obj.totalframe?>", L"frame 50 of 100", 0},
        {L"<?\nmes('テキ')\nmes('スト')\n?>!", L"テキスト!", 0},
        {L"<?=\"x\"?>-<?=\"x\"?>", L"x-x", 0},  // identical blocks: both take the first run's output
        {L"<?=type(io)..type(os)..type(dofile)..type(package)?>", L"nilnilnilnil", 0},
        {L"x<?error('stop')?>y<?=1?>", L"xy1", 1},
        {L"<?=?>|", L"|", 1},  // mes() without a value fails as it runs
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(System::toUtf8(c.text));
        TextObject object;
        object.text->text.text = c.text;
        LogCapture log;
        EXPECT_EQ(object.text->expandText(&object.scene.context), c.expanded);
        int failures = 0;
        for (const auto& line : log.lines())
            if (line.find("script exception:") != std::string::npos) {
                ++failures;
                EXPECT_NE(line.find("Effect::TextInput::expandScript"), std::string::npos) << line;
            }
        EXPECT_EQ(failures, c.failures);
    }
    // Identical blocks whose output differs from run to run (each moves the object on): every
    // block runs, in order, and the first run's output stands for every copy of the block.
    {
        TextObject object;
        object.scene.context.baseView.x = 0;
        object.text->text.text = L"<?obj.ox=obj.ox+1 mes(obj.ox)?>|<?obj.ox=obj.ox+1 mes(obj.ox)?>";
        EXPECT_EQ(object.text->expandText(&object.scene.context), L"1|1");
        EXPECT_EQ(object.scene.context.baseView.x, 2.0f);
        // Written apart, the second block shows its own run.
        object.scene.context.baseView.x = 0;
        object.text->text.text = L"<?obj.ox=obj.ox+1 mes(obj.ox)?>|<?obj.ox=obj.ox+1  mes(obj.ox)?>";
        EXPECT_EQ(object.text->expandText(&object.scene.context), L"1|2");
    }
    // A block that does not compile gives nothing, with a warning naming its line, as any script does.
    for (const wchar_t* text : {L"a<?mes(?>", L"<?=1 +?>b"}) {
        SCOPED_TRACE(System::toUtf8(text));
        TextObject object;
        object.text->text.text = text;
        LogCapture log;
        EXPECT_EQ(object.text->expandText(&object.scene.context), text[0] == L'a' ? L"a" : L"b");
        EXPECT_TRUE(log.contains("script exception:"));
        EXPECT_TRUE(log.contains("line 1:"));
    }
}

TEST(TextBlock, DrawnTextIsTheOutputOfItsBlocks) {
    TextObject object;
    auto& context = object.scene.context;
    object.text->text.text = L"<?mes('W')?>";
    auto drawn = object.text->inputVideo(context);
    ASSERT_NE(drawn, nullptr);
    EXPECT_GT(drawn->width, 0u);
    // A text made only of a failing block is empty: nothing is drawn.
    object.text->text.text = L"<?error('stop')?>";
    EXPECT_EQ(object.text->inputVideo(context), nullptr);
}

}  // namespace
