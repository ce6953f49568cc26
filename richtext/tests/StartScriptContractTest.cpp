// The start-script contract where the rich-text view is registered: the message box's text and
// the connect message's text are checked here, not reported as pending; and the client's message
// box and connect message end to end on those views.
#include "client/ConnectMessage.h"
#include "client/MessageBox.h"
#include "gui/GuiCanvas.h"
#include "gui/tests/StartScriptContract.h"
#include "richtext/GuiMLTextCtrl.h"
#include "richtext/LayoutServices.h"
#include "richtext/THTMLLayout.h"
#include "richtext/tests/MLTextTestSupport.h"

namespace start_script_contract {
namespace {

class RichTextContract : public StartScriptContract {
protected:
    RichTextContract() {
        canvas->resize({0, 0}, {480, 320});
        addControl(canvas, "content", 0, 0, 480, 320, addProfile("ContentProfile"));
    }
    GuiMLTextCtrl* view(const char* name) {
        return dynamic_cast<GuiMLTextCtrl*>(world.universe()->findVar(name));
    }
    static std::string raw(const GuiMLTextCtrl* c) {
        return std::string(c->getBuffer(), size_t(c->getBufferLength()));
    }

    mltext_test::ScopedFixedMetrics layoutServices_;
};

// A server's message holding backslashes arrives whole, through the "text" property that
// unescapes what scripts write.
TEST_F(RichTextContract, TheMessageBoxShowsBackslashesWhole) {
    loadStartScriptProfiles();
    loadStartScriptMessageBoxDialog();
    checkRows(kMessageBox);
    EXPECT_TRUE(pending_.empty());
    const struct {
        const char* body;
    } rows[] = {{"C:\\temp\\new"}, {"a \"quoted\" 'word'"}, {"two\nlines\tand a tab"}, {"ends in \\"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        showMessageBoxNow("Error", row.body, false);
        GuiMLTextCtrl* text = view("MessageBoxDialog_Text");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(raw(text), row.body);
    }
}

// The connect message's text is centred in its view once laid out.
TEST_F(RichTextContract, TheConnectMessageIsCentred) {
    loadStartScriptProfiles();
    loadStartScriptMessageBoxDialog();
    showConnectMessage();
    GuiMLTextCtrl* text = view("StartConnectMessage_Text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(raw(text).rfind("<center>", 0), 0u);
    ASSERT_TRUE(text->awake);
    canvas->frameUpdate(true);
    const THTMLLine* line = text->getLayout()->lines;
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->items, nullptr);
    const THTMLItem* first = line->items;
    const THTMLItem* last = first;
    while (last->next) last = last->next;
    const int left = first->x;
    const int right = text->getExtent().x - (last->x + last->width);
    EXPECT_GT(left, 0);
    EXPECT_LE(std::abs(left - right), 1);
    hideConnectMessage();
    if (auto* window = dynamic_cast<GuiControl*>(world.universe()->findVar("StartConnectMessage"))) {
        canvas->removeObject(window);
    }
}

}  // namespace
}  // namespace start_script_contract
