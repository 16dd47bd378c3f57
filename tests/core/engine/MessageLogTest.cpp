#include "core/engine/MessageLog.h"

#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include <fstream>
#include <thread>
#include <vector>

namespace pv {
namespace {

TEST(MessageLog, EveryMessageIsOneLine) {
    EXPECT_EQ(MessageLogLine("Information", "Copy complete!"), "Information\tCopy complete!");
    EXPECT_EQ(MessageLogLine("Key Lost", "two\nlines\r\n"), "Key Lost\ttwo\\nlines\\n");
    EXPECT_EQ(MessageLogLine("Bulid Folder Fail", ""), "Bulid Folder Fail\t");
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
