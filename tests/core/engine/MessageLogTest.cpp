#include "core/engine/MessageLog.h"

#include <gtest/gtest.h>

#include "core/texts/TabField.h"
#include "support/TempFolder.h"

#include <fstream>
#include <thread>
#include <vector>

namespace pv {
namespace {

// Two fields on one line, escaped as the run records are, so that a tab of a
// language file's text never makes a third field and every text reads back.
TEST(MessageLog, EveryMessageIsOneLineOfTwoFields) {
    EXPECT_EQ(MessageLogLine("Information", "Copy complete!"), "Information\tCopy complete!");
    EXPECT_EQ(MessageLogLine("Key Lost", "two\nlines\r\n"), "Key Lost\ttwo\\nlines\\r\\n");
    EXPECT_EQ(MessageLogLine("Bulid Folder Fail", ""), "Bulid Folder Fail\t");
    EXPECT_EQ(MessageLogLine("Copy Fail", "a\tb"), "Copy Fail\ta\\tb");
    EXPECT_EQ(MessageLogLine("Tab\tCaption", "x"), "Tab\\tCaption\tx");
    // A backslash before an "n" stays apart from a line feed.
    EXPECT_EQ(MessageLogLine("Copy Fail", "C:\\new"), "Copy Fail\tC:\\\\new");
    for (const std::string text : {"a\tb\\n\r\n", "\\", "plain"}) {
        const std::string line = MessageLogLine("Caption", text);
        const auto tab = line.find('\t');
        ASSERT_EQ(line.find('\t', tab + 1), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_EQ(UnescapeField(line.substr(tab + 1)), text);
    }
}

TEST(MessageLog, LinesOfConcurrentWritersNeverMix) {
    test::TempFolder dir;
    const std::string log = dir / "messages.log";
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&log, w] {
            for (int i = 0; i < 200; ++i)
                AppendMessageLog(log, "Writer" + std::to_string(w), std::string(300, 'x'));
        });
    for (auto& t : writers) t.join();

    std::ifstream in(log);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        EXPECT_EQ(line.size(), 8u + 300u) << line.substr(0, 20);
    }
    EXPECT_EQ(lines, 800);
}

}  // namespace
}  // namespace pv
