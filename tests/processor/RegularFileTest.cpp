#include <gtest/gtest.h>

#include <sys/stat.h>

#include "processor/RegularFile.h"
#include "support/TestSupport.h"

namespace zorel
{
namespace
{
// The reader hands over exactly the file's bytes up to one past the limit,
// however the file's size compares with the limit and with its read chunks.
TEST (RegularFile, ReadsTheBytesUpToOnePastTheLimit)
{
    test::TempFolder folder;
    constexpr size_t limit = (size_t) 3 << 20;
    for (const size_t size : { (size_t) 0, (size_t) 1, limit - 1, limit, limit + 1, limit + 2, 3 * limit })
    {
        SCOPED_TRACE (size);
        juce::MemoryBlock written (size);
        juce::Random (size).fillBitsRandomly (written.getData(), size);
        const auto file = folder / "file.bin";
        // The framework deletes a file given no bytes to write.
        ASSERT_TRUE (size == 0 ? file.deleteFile() && file.create().wasOk() : file.replaceWithData (written.getData(), size));

        juce::MemoryBlock read ("stale", 5);
        ASSERT_TRUE (readRegularFile (file, limit, read));
        ASSERT_EQ (read.getSize(), std::min (size, limit + 1));
        EXPECT_TRUE (read.getSize() == 0 || std::memcmp (read.getData(), written.getData(), read.getSize()) == 0);
    }
}

TEST (RegularFile, ReadsAFileThatStatesNoSizeAndRefusesWhatIsNoFile)
{
    // The kernel's status files are regular files that state a size of 0.
    juce::MemoryBlock status;
    ASSERT_TRUE (readRegularFile (juce::File ("/proc/self/status"), 1 << 20, status));
    EXPECT_TRUE (status.toString().startsWith ("Name:")) << status.toString();

    test::TempFolder folder;
    const auto pipe = folder / "pipe";
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    for (const auto& file : { pipe, folder.folder, folder / "missing", juce::File ("/dev/zero") })
    {
        juce::MemoryBlock read ("stale", 5);
        EXPECT_FALSE (readRegularFile (file, 1024, read)) << file.getFullPathName();
        EXPECT_EQ (read.getSize(), 0u);
    }
}
} // namespace
} // namespace zorel
