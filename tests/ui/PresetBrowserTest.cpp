/*
 * Drives the real editor window and its preset browser through simulated clicks, keys, typing and
 * dialog answers, then checks what the widgets show, what the processor holds and what is on disk.
 * Tests usually write preset files, scan them into the processor's database and open the editor
 * over them, in that order. The processor outlives the editor and carries the current record, the
 * preset file path and the browser row that the tests compare. File dialogs and alerts are
 * replaced by queued answers, which have to be queued before the click that needs them. Notes,
 * saving, tag parsing and file naming are checked in the same way.
 */
#include "EditorTestSupport.h"

#include "core/XmlFiles.h"
#include "core/presets/PresetDatabase.h"
#include "core/presets/PresetFiles.h"
#include "support/FileSizeLimit.h"
#include "ui/panels/DvParamDisplayComponent.h"
#include "ui/panels/DvPresetComponent.h"
#include "ui/panels/DvPresetDetailComponent.h"
#include "ui/panels/DvPresetSavePanel.h"
#include "ui/toolkit/KeyboardState.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/toolkit/VxFonts.h"

namespace
{
// An aggregate, so {"Echo"} is enough and later fields are given by position: name, type, author,
// tags, like, favourite, description. The strings are raw pointers, so whatever they point at must
// live until write() has used them.
struct Meta
{
    const char* name;
    const char* type = "";
    const char* author = "";
    std::vector<const char*> tags = {};
    // 0 is no mark, 1 is liked and 2 is disliked; the two marks share one number, so a preset
    // can't carry both.
    int like = 0;
    bool favourite = false;
    const char* description = "";
};

// The browser over presets written into the user's preset folder, which goes with the test.
class PresetBrowser : public EditorWindowTest
{
protected:
    PresetBrowser()
    {
        files.answerAtOnce = true;
        alerts.answerAtOnce = true;
        // The tests compare exact rows and counts, so presets left over from a run that was cut
        // short have to go before anything is written.
        preset_files::presetRoot().deleteRecursively();
    }
    ~PresetBrowser() override
    {
        // The editor goes first, so no browser is left over the preset files when their folder is
        // deleted.
        close();
        preset_files::presetRoot().deleteRecursively();
    }

    // Goes through PresetEntry, so the file has the layout the program itself produces. Writing a
    // name a second time replaces the first file, since the path comes only from the folder and
    // the name.
    juce::File write(const Meta& m, const char* folder = "User")
    {
        PresetEntry entry(&processor.presetDatabase);
        entry.name = m.name;
        entry.type = m.type;
        entry.author = m.author;
        entry.description = m.description;
        for (auto* tag : m.tags)
            entry.tagNames.add(tag);
        entry.likeState = m.like;
        entry.favourite = m.favourite;
        const juce::File file =
            preset_files::presetRoot().getChildFile(folder).getChildFile(juce::String(m.name) + ".tvxpreset");
        auto document = entry.createPresetXml();
        document->setAttribute("PresetFilePath", file.getFullPathName());
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void and
        // this one returns the file.
        EXPECT_TRUE(xml_files::writeReplacing(*document, file));
        return file;
    }

    // Writes the presets, scans them and opens the editor with its browser shown.
    DvPresetComponent& browse(const std::vector<Meta>& metas)
    {
        for (const auto& m : metas)
            write(m);
        // The order matters: the scan finds only files already on disk, and it is done before the
        // editor opens so that the browser starts with these entries.
        processor.presetDatabase.scan();
        auto& e = open();
        click(e.getPresetBrowserButton());
        return listed(*e.getPresetBrowser());
    }

    // The browser once the library's thread has read the presets (at once when it had read them).
    static DvPresetComponent& listed(DvPresetComponent& b)
    {
        // Polls once a millisecond. The call that returns true is also the one after which the
        // lists are filled, so callers can read rows as soon as this returns.
        while (!b.listPresetsIfRead())
            juce::Thread::sleep(1);
        return b;
    }

    // Typing into the search box: the box reports the change on the next message.
    static void search(DvPresetComponent& b, const juce::String& text)
    {
        b.getSearchBox()->setText(text);
        snapshot::dispatchPendingMessages();
    }
    // The names are in row order, so an index here is also a row number in the preset list.
    static juce::StringArray shownNames(DvPresetComponent& b)
    {
        juce::StringArray names;
        for (auto* p : b.getPresetModel().getShownPresets())
            names.add(p->name);
        return names;
    }
    // Asks the list's model rather than the painted rows, so rows scrolled out of view are
    // included. The type, tag, author and preset lists all have a model of this kind.
    static juce::StringArray rows(juce::ListBox* list)
    {
        juce::StringArray texts;
        auto* model = dynamic_cast<DvPresetListModel*>(list->getModel());
        for (int row = 0; row < model->getNumRows(); ++row)
            texts.add(model->getRowText(row));
        return texts;
    }
    static void selectText(juce::ListBox* list, const juce::String& text)
    {
        // The lookup is case-sensitive and gives -1 when the text is missing. The assertion then
        // leaves this helper without selecting anything, but it doesn't end the calling test.
        const int row = rows(list).indexOf(text);
        ASSERT_GE(row, 0) << text;
        list->selectRow(row);
    }
    // A mouse click on a row, as the list box's row receives it.
    static void clickRow(juce::ListBox* list, int row)
    {
        // The point lies 5 px below the top of the row: with 20 px rows, row 3 is looked up at y =
        // 65. This counts from the top of the list box, so the row has to be in view without
        // scrolling. Getting the list itself back means no row component is there.
        auto* rowComponent = list->getComponentAt(20, row * list->getRowHeight() + 5);
        ASSERT_NE(rowComponent, nullptr);
        ASSERT_NE(rowComponent, list);
        const auto event =
            mouseEventAt(*rowComponent, {20.0f, 5.0f}, juce::ModifierKeys::leftButtonModifier, {20.0f, 5.0f});
        // Press and release happen at the same point, so the pair is a click and not a drag.
        rowComponent->mouseDown(event);
        rowComponent->mouseUp(event.withNewPosition(juce::Point<float>(20.0f, 5.0f)));
    }
    juce::String currentName() const { return processor.presetDatabase.getCurrentRecord().name; }
    juce::String currentFileName() const { return juce::File(processor.getPresetFilePath()).getFileName(); }

    // Reads the file afresh on every call, so a check sees what is on disk now. The result is null
    // if the file can't be parsed or has no Meta element.
    static std::unique_ptr<juce::XmlElement> metaOf(const juce::File& file)
    {
        auto document = xml_files::read(file);
        if (document == nullptr || document->getChildByName("Meta") == nullptr)
            return nullptr;
        // A copy, because the element found belongs to the document, which is destroyed on return.
        return std::make_unique<juce::XmlElement>(*document->getChildByName("Meta"));
    }
};

// Deliberately out of order, to show that the browser sorts: the rows are Alpha 0, Bravo 1,
// Charlie 2, Delta 3 and Echo 4, which the stepping tests rely on.
std::vector<Meta> fivePresets()
{
    return {{"Echo"}, {"Alpha"}, {"Delta"}, {"Charlie"}, {"Bravo"}};
}
} // namespace

TEST_F(PresetBrowser, LayoutOfTheBrowserItsNotesAndTheSavePanel)
{
    auto& b = browse({});
    auto& e = *editor;
    auto* d = b.getDetail();
    auto* s = e.getSavePanel();
    // Bounds are relative to each component's own parent, so the buttons of the notes and of the
    // save panel are placed within those panels and not within the window.
    const struct
    {
        const char* what;
        juce::Component* child;
        juce::Rectangle<int> bounds;
    } layout[] = {
        {"browser", &b, {137, 170, 900, 470}},
        {"search", b.getSearchBox(), {10, 15, 200, 20}},
        {"filter", b.getFilterSelector(), {240, 15, 200, 20}},
        {"Initialize Preset", b.getInitializeButton(), {470, 15, 150, 20}},
        {"close", b.getCloseButton(), {868, 3, 29, 28}},
        {"type list", b.getTypeList(), {5, 75, 175, 385}},
        {"tag list", b.getTagList(), {185, 75, 175, 385}},
        {"author list", b.getAuthorList(), {365, 75, 175, 385}},
        {"preset list", b.getPresetList(), {545, 75, 175, 385}},
        {"PRESET heading", b.getPresetHeading(), {545, 55, 175, 20}},
        {"notes", d, {725, 75, 170, 385}},
        {"like", d->getLikeButton(), {25, 350, 29, 28}},
        {"dislike", d->getDislikeButton(), {70, 350, 29, 28}},
        {"favourite", d->getFavouriteButton(), {115, 350, 29, 28}},
        {"save panel", s, {412, 195, 350, 340}},
        {"save panel close", s->getCloseButton(), {318, 3, 29, 28}},
        {"SAVE", s->getSaveButton(), {135, 295, 80, 26}},
        {"name", s->getNameField(), {25, 44, 120, 25}},
        {"author", s->getAuthorField(), {205, 44, 120, 25}},
        {"type", s->getTypeField(), {25, 103, 120, 25}},
        {"tags", s->getTagsField(), {25, 160, 180, 25}},
        {"description", s->getDescriptionField(), {25, 217, 200, 60}},
    };
    for (const auto& l : layout)
        EXPECT_EQ(l.child->getBounds(), l.bounds) << l.what;

    // Ids count from 1 while item positions count from 0, so the text at position 3 belongs to id
    // 4, the one SearchAndFilters uses to leave out disliked presets.
    EXPECT_EQ(b.getFilterSelector()->getSelectedId(), 1);
    EXPECT_EQ(b.getFilterSelector()->getNumItems(), 4);
    EXPECT_EQ(b.getFilterSelector()->getItemText(3), "Hide dislikes");
    EXPECT_EQ(b.getSearchBox()->getTextToShowWhenEmpty(), "SEARCH");
    EXPECT_EQ(b.getPresetList()->getRowHeight(), 20);
    for (const char* image : {"Browser/close_off.png", "Browser/close_on.png", "Browser/like_on.png",
                              "Browser/dislike_off.png", "Browser/favorite_on.png"})
    {
        // The pictures have to match the 29 px wide buttons in the table above: 29 px at scale 1
        // and 58 px at scale 2.
        for (float scale : {1.0f, 2.0f})
        {
            const auto picture = VxImageFolder::forScale(scale).load(image);
            ASSERT_TRUE(picture.isValid()) << scale << " " << image;
            EXPECT_EQ(picture.getWidth(), 29 * (int)scale) << image;
        }
    }

    // An empty database: only "ALL" in each category, no presets, stepping does nothing.
    for (auto* list : {b.getTypeList(), b.getTagList(), b.getAuthorList()})
        EXPECT_EQ(rows(list), juce::StringArray("ALL"));
    EXPECT_EQ(b.getPresetHeading()->getText(), "PRESET (0)");
    click(e.getNextButton());
    EXPECT_EQ(processor.presetBrowserRow, -1);
    EXPECT_TRUE(processor.getPresetFilePath().isEmpty());
    // With nothing selected the notes show no preset and no switches.
    EXPECT_EQ(d->getPreset(), nullptr);
    EXPECT_FALSE(d->getLikeButton()->isVisible());
    EXPECT_FALSE(d->getFavouriteButton()->isVisible());

    click(b.getCloseButton());
    EXPECT_FALSE(b.isVisible());
}

TEST_F(PresetBrowser, CategoriesMergeTypesByLettersTagsExactlyAndAuthorsIgnoringCase)
{
    // The spellings differ on purpose in case, inner spaces and trailing spaces, and some values
    // are blank, so each merging rule has something to merge and something to drop.
    auto& b = browse({
        {"Bass One", "Bass", "ann", {"Dark", "warm"}},
        {"Arp", "sy nth", "Ann", {"dark"}},
        {"Cello", "  ", "bob", {"Warm", " "}},
        {"Bass Two", "bass ", "", {"Dark"}},
        {"Drone", "B ASS", "BOB"},
        {"Echo", "Synth", "carl"},
    });
    // Types are one when they match lower-cased without spaces, spelled as in the first by name.
    EXPECT_EQ(rows(b.getTypeList()), juce::StringArray({"ALL", "Bass", "sy nth"}));
    // Arp comes first by name and gives "dark", and Bass One gives "warm", so "Dark" and "Warm"
    // add no rows of their own. Cello's blank tag is dropped.
    EXPECT_EQ(rows(b.getTagList()), juce::StringArray({"ALL", "dark", "warm"}));
    // Arp's "Ann" comes before Bass One's "ann", and Cello's "bob" before Drone's "BOB". The empty
    // author of Bass Two gets no row.
    EXPECT_EQ(rows(b.getAuthorList()), juce::StringArray({"ALL", "Ann", "bob", "carl"}));
    EXPECT_EQ(b.getTypeModel().getBanks(), juce::StringArray({"ALL", "User"}));
    EXPECT_EQ(shownNames(b), juce::StringArray({"Arp", "Bass One", "Bass Two", "Cello", "Drone", "Echo"}));
    EXPECT_EQ(b.getPresetHeading()->getText(), "PRESET (6)");

    selectText(b.getTypeList(), "Bass");
    // "Bass", "bass " and "B ASS" all reduce to "bass", so one row selects all three presets.
    EXPECT_EQ(shownNames(b), juce::StringArray({"Bass One", "Bass Two", "Drone"}));
    EXPECT_EQ(b.getPresetHeading()->getText(), "PRESET (3)");
    // Row 0 is "ALL", which lifts this filter so that the next category is tried on its own.
    b.getTypeList()->selectRow(0);

    // The TAG row reads "dark" (the first spelling by name), and only presets carrying exactly that
    // spelling pass.
    selectText(b.getTagList(), "dark");
    EXPECT_EQ(shownNames(b), juce::StringArray({"Arp"}));
    b.getTagList()->selectRow(0);

    selectText(b.getAuthorList(), "bob");
    // Unlike the tag filter, the author filter ignores case: "bob" also passes Drone, whose author
    // is "BOB".
    EXPECT_EQ(shownNames(b), juce::StringArray({"Cello", "Drone"}));
    // The author row stays selected, so both filters apply together. Cello drops out because its
    // type is blank.
    selectText(b.getTypeList(), "Bass");
    EXPECT_EQ(shownNames(b), juce::StringArray({"Drone"}));
}

// The first list of a folder is read on the library's thread: the browser is built at once with empty
// lists and says it is reading; once the files are read it lists them as a list read at once does, in the
// same order. An editor opened later over the same folder lists them straight away.
TEST_F(PresetBrowser, AFolderNotReadYetIsListedOnceTheLibrarysThreadHasReadIt)
{
    // createTempFile only picks an unused name, so the folder still has to be created. A fresh
    // name also means the library can't have read this folder before, which the reading state
    // depends on.
    const juce::File folder = juce::File::createTempFile("presets");
    ASSERT_TRUE(folder.createDirectory());
    const std::vector<Meta> metas = {{"Echo", "Pad", "one", {"soft"}},
                                     {"alpha", "Bass", "two", {"hard"}},
                                     {"Delta", "pad", "One"},
                                     {"Charlie"}};
    for (const auto& m : metas)
    {
        const auto file = write(m);
        ASSERT_TRUE(file.copyFileTo(folder.getChildFile(file.getFileName())));
    }
    processor.presetDatabase.scan(folder);
    // Opened directly and not through browse(), which would wait for the files to be read and so
    // pass over the state checked next.
    auto& e = open();
    auto& b = *e.getPresetBrowser();
    EXPECT_TRUE(b.isReadingPresets());
    EXPECT_EQ(b.getPresetHeading()->getText(), "PRESET (reading)");
    EXPECT_EQ(b.getPresetModel().getNumRows(), 0);
    EXPECT_EQ(rows(b.getTypeList()), juce::StringArray{"ALL"});

    click(e.getPresetBrowserButton());
    listed(b);
    EXPECT_FALSE(b.isReadingPresets());
    // Capitals sort before lower-case letters here, which puts "alpha" after "Echo".
    EXPECT_EQ(rows(b.getPresetList()), juce::StringArray({"Charlie", "Delta", "Echo", "alpha"}));
    EXPECT_EQ(b.getPresetHeading()->getText(), "PRESET (4)");
    // The spelling follows the sorted names and not the order of writing: Delta comes before Echo,
    // so its "pad" and "One" win over Echo's "Pad" and "one".
    EXPECT_EQ(rows(b.getTypeList()), juce::StringArray({"ALL", "Bass", "pad"}));
    EXPECT_EQ(rows(b.getAuthorList()), juce::StringArray({"ALL", "One", "two"}));
    EXPECT_EQ(rows(b.getTagList()), juce::StringArray({"ALL", "hard", "soft"}));

    // A list read at once (the library knows the folder now) shows the same.
    DravelAudioProcessor another;
    another.presetDatabase.scan(folder);
    ASSERT_EQ(another.presetDatabase.getEntries().size(), 4);
    {
        // Scoped so that this editor is gone before the processor it refers to.
        DravelAudioProcessorEditor second(another);
        auto& c = *second.getPresetBrowser();
        EXPECT_FALSE(c.isReadingPresets());
        // Pointers to the getters let one loop compare all four lists of both browsers.
        for (auto list : {&DvPresetComponent::getPresetList, &DvPresetComponent::getTypeList,
                          &DvPresetComponent::getAuthorList, &DvPresetComponent::getTagList})
            EXPECT_EQ(rows((c.*list)()), rows((b.*list)()));
    }
    // Filtering has to work on lists filled late as well: "pad" takes in Echo, whose own spelling
    // is "Pad".
    selectText(b.getTypeList(), "pad");
    EXPECT_EQ(shownNames(b), juce::StringArray({"Delta", "Echo"}));
    // This folder lies outside the one the fixture removes, so the test deletes it itself, after
    // closing the editor and letting queued messages run.
    close();
    snapshot::dispatchPendingMessages();
    folder.deleteRecursively();
}

TEST_F(PresetBrowser, AFileThatCannotBeReadIsNotListed)
{
    const juce::File broken =
        preset_files::presetRoot().getChildFile("User").getChildFile("Broken.tvxpreset");
    ASSERT_TRUE(broken.getParentDirectory().createDirectory());
    // The text breaks off inside its first tag, so it can't be parsed as XML.
    ASSERT_TRUE(broken.replaceWithText("<Dv_State half a file"));
    auto& b = browse({{"Good"}});
    // The scan still counts the broken file as an entry; it is missing only from the list shown
    // and from the count in the heading.
    ASSERT_EQ(processor.presetDatabase.getEntries().size(), 2);
    EXPECT_EQ(shownNames(b), juce::StringArray({"Good"}));
    EXPECT_EQ(b.getPresetHeading()->getText(), "PRESET (1)");
}

TEST_F(PresetBrowser, SearchAndFilters)
{
    // "bri" occurs in one name and in two authors, once at the start and once in the middle. The
    // marks are spread so that every filter below gives a different result.
    auto& b = browse({
        {"BRIGHT PAD", "", "someone"},
        {"Keys", "", "Brian", {}, 1},
        {"Lead", "", "x", {}, 2, true},
        {"Organ", "", "y", {}, 1, true},
        {"Zither", "", "an brig"},
    });
    search(b, "bri");
    // In the name ignoring case, or else in the author.
    EXPECT_EQ(shownNames(b), juce::StringArray({"BRIGHT PAD", "Keys", "Zither"}));
    search(b, {});
    EXPECT_EQ(shownNames(b).size(), 5);

    // Id 2 keeps favourites, id 3 keeps like state 1 and id 4 drops like state 2, so Lead is
    // hidden by id 4 although it is a favourite. Id 1 comes last to show that the full list
    // returns.
    const struct
    {
        int id;
        juce::StringArray shown;
    } filters[] = {
        {2, {"Lead", "Organ"}},
        {3, {"Keys", "Organ"}},
        {4, {"BRIGHT PAD", "Keys", "Organ", "Zither"}},
        {1, {"BRIGHT PAD", "Keys", "Lead", "Organ", "Zither"}},
    };
    for (const auto& f : filters)
    {
        // The synchronous notification refilters the list before the next line reads it.
        b.getFilterSelector()->setSelectedId(f.id, juce::sendNotificationSync);
        EXPECT_EQ(shownNames(b), f.shown) << b.getFilterSelector()->getText();
        EXPECT_EQ(b.getPresetHeading()->getText(), "PRESET (" + juce::String(f.shown.size()) + ")");
    }
}

TEST_F(PresetBrowser, PreviousAndNextWrapRoundTheShownPresetsAndLoadThem)
{
    auto& b = browse(fivePresets());
    auto& e = *editor;
    ASSERT_EQ(processor.presetBrowserRow, -1);

    // From no row, next is the first; then on round the end and back.
    const struct
    {
        // With five rows, next goes from -1 to 0 and from 4 back to 0, while previous goes from 0
        // to 4. After each step the processor's row, the list's selection, the current record, the
        // file path and the notes must all agree.
        bool previous;
        int row;
        const char* loaded;
    } steps[] = {{false, 0, "Alpha"}, {true, 4, "Echo"},  {false, 0, "Alpha"},
                 {false, 1, "Bravo"}, {true, 0, "Alpha"}, {true, 4, "Echo"}};
    for (const auto& s : steps)
    {
        click(s.previous ? e.getPreviousButton() : e.getNextButton());
        EXPECT_EQ(processor.presetBrowserRow, s.row);
        EXPECT_EQ(b.getPresetList()->getSelectedRow(), s.row);
        EXPECT_EQ(currentName(), s.loaded);
        EXPECT_EQ(currentFileName(), juce::String(s.loaded) + ".tvxpreset");
        EXPECT_EQ(b.getDetail()->getPreset()->name, s.loaded);
    }

    // The row outlives the editor.
    close();
    auto& reopened = open();
    click(reopened.getNextButton());
    EXPECT_EQ(currentName(), "Alpha");

    // A list of one preset steps nowhere.
    search(*reopened.getPresetBrowser(), "Delta");
    // Alpha, the current preset, isn't in the one-row list, so this step starts at row 0 and loads
    // Delta. The next one wraps from row 0 to itself.
    click(reopened.getNextButton());
    EXPECT_EQ(processor.presetBrowserRow, 0);
    EXPECT_EQ(currentName(), "Delta");
    click(reopened.getNextButton());
    EXPECT_EQ(currentName(), "Delta");
}

TEST_F(PresetBrowser, AfterRefilteringStepsGoOnFromTheCurrentPresetNotAStaleRow)
{
    auto& b = browse(fivePresets());
    // A click loads the preset as well as selecting it, whereas selectRow() only moves the
    // selection and the notes.
    clickRow(b.getPresetList(), 3); // Delta
    ASSERT_EQ(currentName(), "Delta");
    ASSERT_EQ(processor.presetBrowserRow, 3);

    // "e" keeps Delta, Echo and Charlie; Delta is now row 1, so next loads Echo.
    search(b, "e");
    EXPECT_EQ(shownNames(b), juce::StringArray({"Charlie", "Delta", "Echo"}));
    EXPECT_EQ(processor.presetBrowserRow, 1);
    click(editor->getNextButton());
    EXPECT_EQ(currentName(), "Echo");

    // A list without the current preset starts again from its first row.
    search(b, "alp");
    // -1 stands for no current row, so the next step lands on row 0.
    EXPECT_EQ(processor.presetBrowserRow, -1);
    click(editor->getNextButton());
    EXPECT_EQ(currentName(), "Alpha");

    // A preset loaded through LOAD is where the steps go on from.
    search(b, {});
    // The search is cleared first so that Charlie has a row in the list: it is row 2 of all five,
    // and the step after it gives Delta in row 3.
    files.answer(preset_files::presetRoot().getChildFile("User").getChildFile("Charlie.tvxpreset"));
    click(editor->getLoadButton());
    EXPECT_EQ(processor.presetBrowserRow, 2);
    click(editor->getNextButton());
    EXPECT_EQ(currentName(), "Delta");
}

TEST_F(PresetBrowser, ArrowKeysMoveTheSelectionAndLoadOnlyOnceReleased)
{
    auto& b = browse(fivePresets());
    auto* list = b.getPresetList();
    // The override below reads these three variables by reference, so changing one changes what
    // the keyboard and the focus report from then on. They are declared before it and so outlive
    // it.
    bool downHeld = false;
    int heldKey = juce::KeyPress::downKey;
    juce::Component* focused = list;
    const keyboard_state::ScopedOverride keys([&](int key) { return downHeld && key == heldKey; },
                                              [&] { return focused; });
    const juce::KeyPress down(juce::KeyPress::downKey), up(juce::KeyPress::upKey);
    // A release has two parts: the keyboard must already report the key as up when the listener is
    // told of the change. The result says whether the listener acted on it.
    auto release = [&]
    {
        downHeld = false;
        return b.getKeyListener()->keyStateChanged(false, &b);
    };

    // Selecting a row from code loads nothing, so the path is still empty when the keys start.
    list->selectRow(0);
    ASSERT_TRUE(processor.getPresetFilePath().isEmpty());

    // Held: the selection and the notes move, nothing loads.
    downHeld = true;
    // Three presses move the selection from row 0 to row 3, as key repeat would. Returning false
    // leaves the event unconsumed, so that the list can still handle the key.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(b.getKeyListener()->keyStateChanged(true, &b));
        list->keyPressed(down);
    }
    EXPECT_EQ(list->getSelectedRow(), 3);
    EXPECT_EQ(b.getDetail()->getPreset()->name, "Delta");
    EXPECT_TRUE(b.arrowNavigationPending);
    EXPECT_TRUE(processor.getPresetFilePath().isEmpty());

    // Released: the preset under the selection loads, once.
    EXPECT_TRUE(release());
    EXPECT_EQ(currentName(), "Delta");
    EXPECT_EQ(processor.presetBrowserRow, 3);
    // The path is emptied so that a second load would show up; a release with nothing pending must
    // leave it empty.
    processor.setPresetFilePath({});
    EXPECT_FALSE(release());
    EXPECT_TRUE(processor.getPresetFilePath().isEmpty());

    // The keys keep working after every load.
    for (bool upwards : {false, true, true})
    {
        // The held key must be the one pressed, since the override reports only that key as down.
        // From row 3 the presses go to Echo, back to Delta and on to Charlie.
        heldKey = upwards ? juce::KeyPress::upKey : juce::KeyPress::downKey;
        downHeld = true;
        list->keyPressed(upwards ? up : down);
        EXPECT_TRUE(release());
        EXPECT_EQ(currentName(), shownNames(b)[list->getSelectedRow()]);
    }
    EXPECT_EQ(currentName(), "Charlie");
    heldKey = juce::KeyPress::downKey;

    // With the focus elsewhere (the search box) a release loads nothing.
    focused = b.getSearchBox();
    list->selectRow(0);
    downHeld = true;
    list->keyPressed(down);
    // Emptied again, because a path left by the loads above would hide whether this release loaded
    // anything.
    processor.setPresetFilePath({});
    release();
    EXPECT_TRUE(processor.getPresetFilePath().isEmpty());
}

TEST_F(PresetBrowser, InitializePresetLoadsThePresetOfThatNameOrResetsToDefaults)
{
    auto& b = browse({{"Bass"}});
    auto& e = *editor;
    // Moves a parameter away from its default, so that the reset has something to undo.
    setUnits("FX Reverb Mix", 0.7f);
    processor.setPresetFilePath(write({"Bass"}).getFullPathName());
    click(b.getInitializeButton());
    EXPECT_FALSE(b.isVisible());
    EXPECT_TRUE(processor.getPresetFilePath().isEmpty());
    for (auto* p : processor.getParameters())
        EXPECT_EQ(p->getValue(), p->getDefaultValue()) << p->getName(64);
    EXPECT_TRUE(currentName().isEmpty());

    // With a preset named "Initialize" that preset is the starting sound.
    const auto init = write({"Initialize"});
    // The file was written after the first scan, so the database must scan again before the button
    // can find a preset of that name. The editor stays open throughout, which keeps b valid.
    processor.presetDatabase.scan();
    click(e.getPresetBrowserButton());
    click(b.getInitializeButton());
    EXPECT_FALSE(b.isVisible());
    EXPECT_EQ(processor.getPresetFilePath(), init.getFullPathName());
    EXPECT_EQ(currentName(), "Initialize");
}

TEST_F(PresetBrowser, NotesMarksAreWrittenToTheFileAndToTheCurrentPreset)
{
    auto& b = browse({{"Lead", "Synth", "Ann", {"bright", "mono", "fat"}, 2}, {"Pad"}});
    auto* d = b.getDetail();
    // A click and not selectRow(), because Lead has to be the current preset for the later checks
    // on the current record.
    clickRow(b.getPresetList(), 0);
    ASSERT_EQ(currentName(), "Lead");
    ASSERT_EQ(d->getPreset()->name, "Lead");
    EXPECT_TRUE(d->getDislikeButton()->getToggleState());
    EXPECT_FALSE(d->getLikeButton()->getToggleState());
    EXPECT_TRUE(d->getLikeButton()->isVisible());
    const juce::File file(d->getPreset()->filePath);
    // Taken while the preset is disliked and not a favourite, and used below to compare the whole
    // file.
    const auto before = xml_files::read(file);

    // Like on a disliked preset: dislike goes off, like state 1; again: 0.
    click(d->getLikeButton());
    EXPECT_FALSE(d->getDislikeButton()->getToggleState());
    EXPECT_EQ(metaOf(file)->getIntAttribute("LikeState"), 1);
    click(d->getLikeButton());
    EXPECT_EQ(metaOf(file)->getIntAttribute("LikeState"), 0);
    click(d->getDislikeButton());
    EXPECT_EQ(metaOf(file)->getIntAttribute("LikeState"), 2);
    click(d->getFavouriteButton());
    EXPECT_EQ(metaOf(file)->getStringAttribute("IsFavorite"), "1");
    // Only the marks changed in the file.
    auto after = xml_files::read(file);
    // The clicks leave the like state at 2, as it began, so the favourite mark is the only
    // difference left to undo. The false makes the order of attributes count too.
    after->getChildByName("Meta")->setAttribute("IsFavorite", "0");
    EXPECT_TRUE(after->isEquivalentTo(before.get(), false));

    // The current preset's record has the marks too, so SAVE keeps them.
    EXPECT_EQ(processor.presetDatabase.getCurrentRecord().likeState, 2);
    EXPECT_TRUE(processor.presetDatabase.getCurrentRecord().favourite);
    click(editor->getSaveButton());
    EXPECT_EQ(metaOf(file)->getIntAttribute("LikeState"), 2);
    EXPECT_EQ(metaOf(file)->getStringAttribute("IsFavorite"), "1");

    // A write that fails says so, and the file, the entry and the switch keep what they had.
    const juce::String bytes = file.loadFileAsString();
    {
        // The limit makes the write fail and lasts only for this block, so the checks after it run
        // under normal conditions.
        const ScopedFileSizeLimit fullDisk(16);
        click(d->getFavouriteButton());
    }
    // The click would have turned the favourite off. The file still has its old contents, so the
    // entry and the button must stay on to match it.
    EXPECT_EQ(file.loadFileAsString(), bytes);
    EXPECT_TRUE(d->getPreset()->favourite);
    EXPECT_TRUE(d->getFavouriteButton()->getToggleState());
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_TRUE(alerts.shown[0].message.contains(file.getFullPathName()));

    // Marks on a preset that is not the current one leave the current record alone.
    b.getPresetList()->selectRow(1);
    // Pad was selected and not clicked, so the notes show it while Lead is still the current
    // preset.
    click(d->getLikeButton());
    EXPECT_EQ(metaOf(file.getSiblingFile("Pad.tvxpreset"))->getIntAttribute("LikeState"), 1);
    EXPECT_EQ(processor.presetDatabase.getCurrentRecord().likeState, 2);
}

TEST_F(PresetBrowser, NotesShowTheTagsJoinedAndCutTheDescriptionAtTenLines)
{
    EXPECT_EQ(DvPresetDetailComponent::tagsText({}), "TAGS:\n");
    EXPECT_EQ(DvPresetDetailComponent::tagsText({"a", "b", "c"}), "TAGS:\na; b; c");

    juce::String longText;
    for (int i = 0; i < 40; ++i)
        longText << "word" << i << " ";
    // Meta keeps only a pointer into longText, which stays alive and unchanged while browse()
    // writes the file.
    auto& b = browse({{"Long", "", "", {}, 0, false, longText.toRawUTF8()}, {"Short"}});
    auto* d = b.getDetail();

    // Counts pixel rows, not lines of text: a row counts once if any pixel in it is brighter than
    // 0.8. The picture is taken at scale 1, so its coordinates are the component's own, and 5 px
    // at each side are left out.
    auto inkRows = [d](int fromY, int toY)
    {
        const auto image = d->createComponentSnapshot(d->getLocalBounds(), false, 1.0f);
        int rowsWithText = 0;
        for (int y = fromY; y < toY; ++y)
            for (int x = 5; x < d->getWidth() - 5; ++x)
                if (image.getPixelAt(x, y).getBrightness() > 0.8f)
                {
                    ++rowsWithText;
                    break;
                }
        return rowsWithText;
    };
    b.getPresetList()->selectRow(0);
    // Ten lines of 13 px text end well above the bottom of the 170 px box.
    const int lineHeight = (int)std::ceil(vx_fonts::robotoRegular(13.0f).getHeight());
    // The box runs from y = 65 to 235. If a line is 16 px high, ten lines end at 225, and after 2
    // px of slack the rows from 227 on must be dark.
    EXPECT_GT(inkRows(65, 65 + 10 * lineHeight), 0);
    EXPECT_EQ(inkRows(65 + 10 * lineHeight + 2, 235), 0);

    // No preset: only the background, no switches.
    d->setPreset(nullptr);
    EXPECT_EQ(inkRows(0, d->getHeight()), 0);
    EXPECT_FALSE(d->getDislikeButton()->isVisible());
}

TEST_F(PresetBrowser, SavePanelShowsTheCurrentPresetOrEmptyFieldsForTheStartingSound)
{
    auto& e = open();
    auto* s = e.getSavePanel();
    // A reference to the processor's own record, so filling it in makes up a current preset
    // without any file.
    auto& record = processor.presetDatabase.getCurrentRecord();
    record.name = "Lead";
    record.author = "Ann";
    record.type = "Synth";
    record.description = "Bright";
    record.tagNames = {"a", "b"};
    click(e.getSaveAsButton());
    ASSERT_TRUE(s->isVisible());
    EXPECT_EQ(s->getNameField()->getText(), "Lead");
    EXPECT_EQ(s->getAuthorField()->getText(), "Ann");
    EXPECT_EQ(s->getTypeField()->getText(), "Synth");
    EXPECT_EQ(s->getDescriptionField()->getText(), "Bright");
    // Every tag is followed by "; ", the last one too, so that typing can go on from there.
    // parseTags() drops the empty piece this leaves.
    EXPECT_EQ(s->getTagsField()->getText(), "a; b; ");
    click(s->getCloseButton());
    EXPECT_FALSE(s->isVisible());

    // Only the name changes: the record still holds an author, a type, a description and tags, so
    // the name alone is what empties the fields.
    record.name = "Initialize";
    click(e.getSaveAsButton());
    for (auto* field : {s->getNameField(), s->getAuthorField(), s->getTypeField(), s->getTagsField(),
                        s->getDescriptionField()})
        EXPECT_TRUE(field->getText().isEmpty()) << field->getName();
}

TEST_F(PresetBrowser, SaveWritesTheFieldsAsANewUserPresetAndListsIt)
{
    auto& b = browse({{"Old"}});
    auto& e = *editor;
    auto* s = e.getSavePanel();
    auto& record = processor.presetDatabase.getCurrentRecord();
    // These marks belong to the sound being saved from. The new file must start with neither like
    // nor favourite, while the character names, which the panel has no field for, are carried
    // over.
    record.likeState = 1;
    record.favourite = true;
    record.characterNames = {"warm"};
    click(e.getSaveAsButton());
    s->getNameField()->setText("  New Lead ");
    s->getAuthorField()->setText("Me");
    s->getTypeField()->setText("Lead");
    s->getTagsField()->setText(" a; b; c;d  ;;");
    s->getDescriptionField()->setText("line one\nline two");

    const juce::File userFolder = preset_files::presetRoot().getChildFile("User");
    // The answer has no extension, as when a user just types a name. The panel adds ".tvxpreset"
    // itself, and no file without the extension may be left behind.
    files.answer(userFolder.getChildFile("New Lead"));
    click(s->getSaveButton());
    ASSERT_EQ(files.shown.size(), 1u);
    EXPECT_EQ(files.shown[0].title, "Save");
    EXPECT_TRUE(files.shown[0].save);
    EXPECT_EQ(files.shown[0].patterns, "*.tvxpreset");
    EXPECT_EQ(files.shown[0].startFolder, userFolder.getChildFile("New Lead"));

    const juce::File saved = userFolder.getChildFile("New Lead.tvxpreset");
    ASSERT_TRUE(saved.existsAsFile());
    EXPECT_FALSE(userFolder.getChildFile("New Lead").exists());
    EXPECT_FALSE(s->isVisible());
    EXPECT_TRUE(alerts.shown.empty());
    auto meta = metaOf(saved);
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->getStringAttribute("PresetName"), "New Lead");
    EXPECT_EQ(meta->getStringAttribute("BankName"), "User");
    EXPECT_EQ(meta->getStringAttribute("IsFavorite"), "0");
    EXPECT_EQ(meta->getIntAttribute("LikeState"), 0);
    EXPECT_EQ(xml_files::read(saved)->getStringAttribute("PresetFilePath"), saved.getFullPathName());

    // The file is the current preset, its record what was typed, and it is listed.
    EXPECT_EQ(processor.getPresetFilePath(), saved.getFullPathName());
    // record was taken before the save and still refers to the current record, which is updated in
    // place.
    EXPECT_EQ(record.name, "New Lead");
    EXPECT_EQ(record.description, "line one\nline two");
    EXPECT_EQ(record.tagNames, juce::StringArray({"a", "b", "c", "d"}));
    EXPECT_EQ(record.characterNames, juce::StringArray({"warm"}));
    // The test runs no scan after saving, so the save itself has to add the entry and refresh the
    // lists.
    EXPECT_EQ(shownNames(b), juce::StringArray({"New Lead", "Old"}));
    EXPECT_EQ(rows(b.getTagList()), juce::StringArray({"ALL", "a", "b", "c", "d"}));
    EXPECT_EQ(editor->getParamDisplay()->getLabel().getText().contains("New Lead"), true);
    EXPECT_EQ(SettingsStore::getValue(programSettings(), "LastSavedPresetDir").toString(),
              userFolder.getFullPathName());

    // Saving over it again updates its entry, no second one.
    click(e.getSaveAsButton());
    // Save As has refilled the panel from the record, so the name is still "New Lead" and only the
    // tags change. The old tags a to d must then vanish from the tag list.
    s->getTagsField()->setText(" x; y;");
    files.answer(saved);
    click(s->getSaveButton());
    EXPECT_EQ(files.shown.back().startFolder, userFolder.getChildFile("New Lead"));
    EXPECT_EQ(shownNames(b), juce::StringArray({"New Lead", "Old"}));
    EXPECT_EQ(rows(b.getTagList()), juce::StringArray({"ALL", "x", "y"}));
}

TEST_F(PresetBrowser, SaveRefusesABlankNameAndAFailedWriteChangesNothing)
{
    auto& b = browse({{"Old"}});
    auto& e = *editor;
    auto* s = e.getSavePanel();
    click(e.getSaveAsButton());

    // Trimmed, this name is empty. It is refused before a file dialog appears, and the panel stays
    // open so that the name can be corrected.
    s->getNameField()->setText("   ");
    click(s->getSaveButton());
    EXPECT_TRUE(files.shown.empty());
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_TRUE(s->isVisible());

    const juce::File target = preset_files::presetRoot().getChildFile("User").getChildFile("Big.tvxpreset");
    s->getNameField()->setText("Big");
    files.answer(target);
    {
        const ScopedFileSizeLimit fullDisk(16);
        click(s->getSaveButton());
    }
    EXPECT_FALSE(target.exists());
    // Old.tvxpreset is the one file left in the folder.
    EXPECT_EQ(target.getParentDirectory().getNumberOfChildFiles(juce::File::findFiles), 1)
        << "no temporary file is left behind";
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_TRUE(alerts.shown[1].message.contains(target.getFullPathName()));
    EXPECT_TRUE(s->isVisible());
    EXPECT_TRUE(processor.getPresetFilePath().isEmpty());
    EXPECT_TRUE(processor.presetDatabase.getCurrentRecord().name.isEmpty());
    EXPECT_EQ(shownNames(b), juce::StringArray({"Old"}));
    // The setting still has its initial "NotFound" value: a folder is remembered only after a save
    // that worked.
    EXPECT_TRUE(
        SettingsStore::getValue(programSettings(), "LastSavedPresetDir").toString().contains("NotFound"));
}

TEST_F(PresetBrowser, SaveAsksBeforeReplacingTheFileThatTheExtensionNames)
{
    auto& e = open();
    auto* s = e.getSavePanel();
    const juce::File existing = write({"Keep"});
    const juce::String bytes = existing.loadFileAsString();
    click(e.getSaveAsButton());
    s->getNameField()->setText("Keep");

    alerts.press(1); // Cancel
    // The dialog is answered with "Keep", which doesn't exist, while the file that would be
    // written is "Keep.tvxpreset", which does. The panel therefore has to ask the question itself.
    files.answer(existing.withFileExtension({}));
    click(s->getSaveButton());
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].buttons, juce::StringArray({"Replace", "Cancel"}));
    EXPECT_EQ(existing.loadFileAsString(), bytes);
    EXPECT_TRUE(processor.getPresetFilePath().isEmpty());

    alerts.press(0); // Replace
    files.answer(existing.withFileExtension({}));
    // A new author makes the replaced file differ from the old one.
    s->getAuthorField()->setText("Someone");
    click(s->getSaveButton());
    EXPECT_EQ(metaOf(existing)->getStringAttribute("Author"), "Someone");
    EXPECT_EQ(processor.getPresetFilePath(), existing.getFullPathName());
}

TEST_F(PresetBrowser, TagsAreSplitAtSemicolonsTrimmedAndNeverBlank)
{
    // Only the outer spaces go, so "Deep Bass" keeps its inner one. Pieces that are empty after
    // trimming are dropped, so " ; ;;" gives no tags at all.
    const struct
    {
        juce::String typed;
        juce::StringArray tags;
    } cases[] = {
        {" a; b;", {"a", "b"}},
        {"one;two;three;four", {"one", "two", "three", "four"}},
        {" ; ;;", {}},
        {"", {}},
        {"  Deep Bass  ", {"Deep Bass"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DvPresetSavePanel::parseTags(c.typed), c.tags) << c.typed;
}

TEST_F(PresetBrowser, TypedNamesStayFileNamesInTheFolder)
{
    const struct
    {
        // Slashes and backslashes become "-", leading dots go, and control characters and ?*<> are
        // dropped. So "../../etc/passwd" first becomes "..-..-etc-passwd" and then
        // "-..-etc-passwd". A name with nothing left becomes "Preset".
        juce::String typed, file;
    } cases[] = {
        {"Lead", "Lead"},
        {"Acid House #2", "Acid House #2"},
        {"../../etc/passwd", "-..-etc-passwd"},
        {"/abs/path", "-abs-path"},
        {"..", "Preset"},
        {".hidden", "hidden"},
        {juce::String("a") + juce::String::charToString(1) + "b\tc", "abc"},
        {"back\\slash", "back-slash"},
        {"   ", "Preset"},
        {"what?*<>", "what"},
    };
    for (const auto& c : cases)
    {
        const auto safe = DvPresetSavePanel::safeFileName(c.typed);
        EXPECT_EQ(safe, c.file) << c.typed;
        const juce::File folder("/tmp/presets");
        // getChildFile() resolves ".." and absolute paths, so a name that kept either would end up
        // outside the folder and give a different parent.
        EXPECT_EQ(folder.getChildFile(safe).getParentDirectory(), folder) << c.typed;
    }
    EXPECT_LE(DvPresetSavePanel::safeFileName(juce::String::repeatedString("x", 500)).length(), 120);
}

TEST_F(PresetBrowser, SavedPresetIsFoundByItsTagAndBringsItsSoundBack)
{
    auto& b = browse({{"Other", "", "", {"pad"}}});
    auto& e = *editor;
    auto* s = e.getSavePanel();
    // Closed here so that the browser button can bring it back for the search at the end.
    click(b.getCloseButton());
    setUnits("FX Reverb Mix", 0.65f);
    setUnits("FX Filter1 Cutoff", 900.0f);
    // The sequencer grid is written directly and not through setUnits(), so the round trip covers
    // pattern data as well as the two values set above.
    auto& grid = processor.instrument.sequencers[0]->getMap();
    grid.seqMod[0][3] = 0.25f;
    // Taken before the save, so it describes the sound without yet naming the new file.
    const auto savedState = processor.createStateXml();

    click(e.getSaveAsButton());
    s->getNameField()->setText("Round Trip");
    s->getTagsField()->setText("journey; bright");
    files.answer(preset_files::presetRoot().getChildFile("User").getChildFile("Round Trip"));
    click(s->getSaveButton());
    ASSERT_TRUE(alerts.shown.empty());

    // Another sound, another preset.
    processor.restoreStateFromXml(nullptr);
    // Makes sure the sound really changed; otherwise the comparison at the end would hold even if
    // loading did nothing.
    ASSERT_FALSE(processor.createStateXml()->isEquivalentTo(savedState.get(), false));

    click(e.getPresetBrowserButton());
    ASSERT_TRUE(b.isVisible());
    selectText(b.getTagList(), "journey");
    ASSERT_EQ(shownNames(b), juce::StringArray({"Round Trip"}));
    clickRow(b.getPresetList(), 0);
    EXPECT_EQ(currentName(), "Round Trip");
    EXPECT_EQ(processor.presetDatabase.getCurrentRecord().tagNames, juce::StringArray({"journey", "bright"}));

    // The whole state comes back as it was saved; only the file it names is new.
    auto loaded = processor.createStateXml();
    // The path is removed from both sides because the loaded state names the saved file and the
    // earlier one doesn't. Everything else must match, the order of attributes included.
    for (auto* state : {loaded.get(), savedState.get()})
        state->removeAttribute("PresetFilePath");
    EXPECT_TRUE(loaded->isEquivalentTo(savedState.get(), false)) << loaded->toString() << "\n"
                                                                 << savedState->toString();
}
