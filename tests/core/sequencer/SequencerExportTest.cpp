#include <gtest/gtest.h>

#include "core/DravelAudioProcessor.h"
#include "support/ProcessorUnits.h"

// The pattern as it last played, dragged out as a standard MIDI file. The test program's home is a
// temporary folder, so the documents folder is too.

namespace
{
juce::File exportFolder()
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getChildFile("Vastrel");
}

// Removes what a test made in the documents folder, however it ends.
struct ExportFolderCleanUp
{
    ~ExportFolderCleanUp()
    {
        const auto folder = exportFolder();
        if (folder.isDirectory())
            folder.deleteRecursively();
        else
            folder.deleteFile();
    }
};

// Four steps of an eighth at 120 bpm over a held C major chord, for most of one pass.
void playOnePass(DravelAudioProcessor& p)
{
    p.prepareToPlay(48000.0, 256);
    setUnits(p, 421, 1.0f); // "Seq Switch"
    setUnits(p, 428, 4.0f); // "Seq Seq1 Steps"
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    for (int n : {60, 64, 67})
        midi.addEvent(juce::MidiMessage::noteOn(1, n, (juce::uint8)100), 0);
    for (int done = 0; done < 47000; done += 256)
    {
        p.processBlock(buffer, midi);
        midi.clear();
    }
}
} // namespace

TEST(SequencerExport, WritesThePlayedPassAtNineHundredSixtyTicksPerBeat)
{
    const ExportFolderCleanUp cleanUp;
    DravelAudioProcessor p;
    DvSequencer& s = *p.instrument.getActiveSequencer();
    EXPECT_EQ(s.exportFile().getFullPathName(), "") << "nothing has played yet";

    playOnePass(p);
    const juce::File file = s.exportFile();
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_EQ(file.getParentDirectory(), exportFolder());
    EXPECT_TRUE(file.getFileName().startsWith("Torvex-TempSeq-"));
    EXPECT_TRUE(file.getFileName().endsWith(".mid"));
    // The local time, to the second.
    EXPECT_EQ(file.getFileNameWithoutExtension().length(),
              juce::String("Torvex-TempSeq-2024-01-31-12-00-00").length());

    juce::FileInputStream in(file);
    juce::MidiFile midi;
    int format = 0;
    ASSERT_TRUE(midi.readFrom(in, true, &format));
    EXPECT_EQ(format, 1);
    EXPECT_EQ(midi.getTimeFormat(), 960);
    ASSERT_EQ(midi.getNumTracks(), 1);
    const auto& track = *midi.getTrack(0);

    struct Expected
    {
        double tick;
        bool on;
        int note;
    };
    const Expected expected[] = {{0, true, 60},   {480, false, 60},  {480, true, 64},  {960, false, 64},
                                 {960, true, 67}, {1440, false, 67}, {1440, true, 60}, {1920, false, 60}};
    std::vector<Expected> read;
    for (const auto* e : track)
        if (e->message.isNoteOnOrOff())
        {
            read.push_back({e->message.getTimeStamp(), e->message.isNoteOn(), e->message.getNoteNumber()});
            EXPECT_EQ(e->message.getVelocity(), 88); // 0.7 of 127, truncated
            EXPECT_EQ(e->message.getChannel(), 1);
        }
    ASSERT_EQ(read.size(), std::size(expected));
    for (size_t i = 0; i < read.size(); ++i)
    {
        EXPECT_EQ(read[i].tick, expected[i].tick) << i;
        EXPECT_EQ(read[i].on, expected[i].on) << i;
        EXPECT_EQ(read[i].note, expected[i].note) << i;
    }

    // Another export in the same second replaces the file instead of appending to it.
    const auto size = file.getSize();
    const juce::File again = s.exportFile();
    ASSERT_TRUE(again.existsAsFile());
    EXPECT_EQ(again.getSize(), size);

    // An edit rebuilds the pattern: nothing has played of the new one.
    s.rebuildEvents();
    EXPECT_EQ(s.exportFile().getFullPathName(), "");
}

TEST(SequencerExport, AFolderThatCannotBeMadeGivesNoFile)
{
    const ExportFolderCleanUp cleanUp;
    DravelAudioProcessor p;
    playOnePass(p);
    // A plain file where the folder should be (in place of the one the first run's factory presets made).
    exportFolder().deleteRecursively();
    exportFolder().getParentDirectory().createDirectory();
    ASSERT_TRUE(exportFolder().replaceWithText("in the way"));
    EXPECT_EQ(p.instrument.getActiveSequencer()->exportFile().getFullPathName(), "");
    EXPECT_EQ(exportFolder().loadFileAsString(), "in the way");
}
