/*
 * Checks which calls the processor makes into an attached editor, in what order and on which
 * thread. A recording editor turns each call into a short text, and the tests compare the
 * resulting list with an expected one. State loads and notifications start on the test's own
 * thread or on a second thread that is joined, after which the test calls deliverToEditor itself
 * to bring over what waits. The editor is declared after the processor and so is destroyed first,
 * which is why each test that attaches one detaches it before it ends.
 */
#include <gtest/gtest.h>

#include "core/DravelAudioProcessor.h"

#include <thread>

namespace
{
// Records every call the processor makes into the editor, and on which thread.
struct CallLog : EditorServices
{
    // Takes no lock, so the list may be read only after a thread that could post has been joined.
    // The arguments are part of the text, so comparing lists checks order and values together.
    void log(const std::string& call)
    {
        calls.push_back(call);
        // Adds 1 for a call made off the message thread, so a total of 0 proves that none was.
        offMessageThread += juce::MessageManager::getInstance()->isThisTheMessageThread() ? 0 : 1;
    }
    void refreshAllControls() override { log("refreshAll"); }
    void showModulator(int m) override { log("showModulator " + std::to_string(m)); }
    void updateDelayTimeControls() override { log("delayTime"); }
    void updateMonoPolyControls() override { log("monoPoly"); }
    void showPolyphony(int v) override { log("polyphony " + std::to_string(v)); }
    void refreshOperatorPanel(int op) override { log("operator " + std::to_string(op)); }
    // Worded differently from refreshOperatorPanel's text, so that an expected list can tell the
    // two calls apart.
    void refreshOperatorPanelAsync(int op) override { log("repaintOperator " + std::to_string(op)); }
    void showDynamicNote(int m, int note) override
    {
        log("note " + std::to_string(m) + " " + std::to_string(note));
    }
    void syncSequencerSelectors() override { log("seqSelectors"); }
    void updateSwingDependentTabs() override { log("swingTabs"); }
    void updateLearnSelector(int axis, int cc) override
    {
        log("learn " + std::to_string(axis) + " " + std::to_string(cc));
    }
    void rebuildMotionPoints() override { log("motion"); }
    void updateCornerButtons() override { log("corners"); }
    void updateSpeedControl() override { log("speed"); }
    void reloadCurveEditors() override { log("curves"); }
    void updatePhaseMapPanel(int op) override { log("phaseMap " + std::to_string(op)); }
    void showParameterText(const juce::String& t) override { log("text " + t.toStdString()); }

    std::vector<std::string> calls;
    int offMessageThread = 0;
};

// Builds the log of one full state refresh, 29 entries: the curves, 4 phase maps, 12 single calls,
// 4 operators and 8 notes. The texts must match those of CallLog letter for letter.
std::vector<std::string> stateLoadCalls(int shownModulator)
{
    std::vector<std::string> c{"curves"};
    for (int op = 0; op < 4; ++op)
        c.push_back("phaseMap " + std::to_string(op));
    for (const std::string& s :
         {std::string("refreshAll"), "showModulator " + std::to_string(shownModulator),
          std::string("seqSelectors"), std::string("swingTabs"), std::string("learn 0 -2"),
          std::string("learn 1 -2"), std::string("motion"), std::string("corners"), std::string("delayTime"),
          std::string("monoPoly"), std::string("speed"), std::string("text ")})
        c.push_back(s);
    for (int op = 0; op < 4; ++op)
        c.push_back("operator " + std::to_string(op));
    for (int m = 0; m < 8; ++m)
        c.push_back("note " + std::to_string(m) + " -2");
    return c;
}
} // namespace

TEST(EditorRefresh, AStateLoadRefreshesEveryPanelInOrder)
{
    DravelAudioProcessor p;
    CallLog editor;
    p.attachEditor(&editor);
    p.restoreStateFromXml(nullptr); // on the message thread: at once
    EXPECT_EQ(editor.calls, stateLoadCalls(0));
    p.detachEditor(&editor);
}

TEST(EditorRefresh, AStateLoadOnAHostThreadReachesTheEditorOnlyOnTheMessageThread)
{
    DravelAudioProcessor p;
    CallLog editor;
    p.attachEditor(&editor);
    std::thread host([&p] { p.restoreStateFromXml(nullptr); });
    // Joined before the log is read: the load has then finished, so an empty list shows that it
    // left its calls waiting.
    host.join();
    EXPECT_TRUE(editor.calls.empty());
    p.deliverToEditor();
    // The reset's own notifications (the voice mode's polyphony) come first, then the state refresh.
    const auto expected = stateLoadCalls(0);
    // Stops the test when the log is too short, since the subtraction below would then give an
    // iterator before the start of the list.
    ASSERT_GE(editor.calls.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), editor.calls.end() - (long)expected.size()));
    EXPECT_EQ(editor.offMessageThread, 0);

    editor.calls.clear();
    p.deliverToEditor(); // delivered once
    EXPECT_TRUE(editor.calls.empty());

    // Without an open editor nothing waits for the next one.
    p.detachEditor(&editor);
    std::thread again([&p] { p.restoreStateFromXml(nullptr); });
    again.join();
    p.attachEditor(&editor);
    p.deliverToEditor();
    EXPECT_TRUE(editor.calls.empty());
    p.detachEditor(&editor);
}

TEST(EditorRefresh, OperatorRepaintNotificationOnlyPostsTheRepaint)
{
    DravelAudioProcessor p;
    CallLog editor;
    p.attachEditor(&editor);
    std::thread audio([&p] { p.notifyEditor(EditorNotification::refreshOperatorLater, 2); });
    audio.join();
    // The exact one-entry comparison below also fails if this code produces a call.
    p.notifyEditor(1, 3); // code 1 reaches nothing
    p.deliverToEditor();
    EXPECT_EQ(editor.calls, std::vector<std::string>{"repaintOperator 2"});
    p.detachEditor(&editor);
}

TEST(EditorRefresh, NotificationsWaitCoalescedAndNoneIsEverLost)
{
    // A burst from the audio thread far longer than any fixed queue, then the late ones that matter:
    // a voice-mode change, an operator refresh, a learnt morph controller. Each code (each operator
    // for the operator refreshes) reaches the editor once, with its newest value, in the order of
    // the newest posts.
    DravelAudioProcessor p;
    CallLog editor;
    p.attachEditor(&editor);
    std::thread audio(
        [&p]
        {
            // The last eight rounds, 992 to 999, leave the newest values: note m ends with 992 +
            // m, and operator op was last posted at round 996 + op.
            for (int i = 0; i < 1000; ++i)
            {
                p.notifyEditor(EditorNotification::refreshOperatorLater, i % 4);
                p.notifyEditor(EditorNotification::firstDynamicNote + i % 8, i);
            }
            // This one code yields two calls, the polyphony and then monoPoly.
            p.notifyEditor(EditorNotification::polyphony, 6);
            p.notifyEditor(EditorNotification::refreshOperator, 1);
            p.notifyEditor(EditorNotification::morphXLearn, 20);
        });
    audio.join();
    p.deliverToEditor();
    // In a round the repaint is posted before the note, so round 996 gives "repaintOperator 0" and
    // then "note 4 996". Notes 0 to 3 come first because their newest posts, 992 to 995, precede
    // the last repaints. Operator 1 appears twice because its refresh and its repaint are kept
    // apart.
    const std::vector<std::string> expected{
        "note 0 992",        "note 1 993", "note 2 994",        "note 3 995",
        "repaintOperator 0", "note 4 996", "repaintOperator 1", "note 5 997",
        "repaintOperator 2", "note 6 998", "repaintOperator 3", "note 7 999",
        "polyphony 6",       "monoPoly",   "operator 1",        "learn 0 20"};
    EXPECT_EQ(editor.calls, expected);

    editor.calls.clear();
    p.deliverToEditor();
    EXPECT_TRUE(editor.calls.empty());
    p.detachEditor(&editor);
}

TEST(EditorRefresh, PresetBrowserRowAndCurrentRecordStartEmpty)
{
    DravelAudioProcessor p;
    EXPECT_EQ(p.presetBrowserRow, -1);
    // The empty record still carries a bank name, so only its name tells that no preset is
    // current.
    const PresetEntry& record = p.presetDatabase.getCurrentRecord();
    EXPECT_TRUE(record.name.isEmpty());
    EXPECT_EQ(record.bankName, "User");
    EXPECT_EQ(PresetDatabase::factoryPresetNames()[1], "Acid House #2");
}
