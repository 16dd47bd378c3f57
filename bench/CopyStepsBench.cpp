// The cost per file of each step the copy layer takes for small files:
// listing, looking up, copying the data into a temporary, setting mode and
// times, renaming into place; and the whole copy through the copy layer.
//
//   CopyStepsBench SOURCE_FOLDER WORK_FOLDER
//
// SOURCE_FOLDER holds sub-folders of small files; WORK_FOLDER must be empty
// and on the filesystem the backup would go to. Prints one line per step:
// STEP<TAB>MICROSECONDS_PER_FILE.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/linux/LinuxFileSystem.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Step {
    const char* name;
    Clock::duration spent{};
};

template <class Body>
void Timed(Step& step, Body body) {
    const auto start = Clock::now();
    body();
    step.spent += Clock::now() - start;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: CopyStepsBench SOURCE_FOLDER WORK_FOLDER\n");
        return 2;
    }
    const std::string source = argv[1];
    const std::string work = argv[2];
    pv::linux_platform::LinuxFileSystem files;
    Step list{"list"}, lookup{"stat"}, copy{"copy"}, times{"times"}, rename{"rename"};
    Step whole{"copy layer, whole file"};

    std::vector<pv::FileEntry> folders;
    if (!files.List(source, folders)) return 1;
    uint64_t count = 0;
    for (const pv::FileEntry& folder : folders) {
        const std::string from = source + "/" + folder.name;
        const std::string to = work + "/steps/" + folder.name;
        const std::string viaLayer = work + "/layer/" + folder.name;
        mkdir((work + "/steps").c_str(), 0755);
        mkdir(to.c_str(), 0755);
        std::vector<pv::FileEntry> entries;
        Timed(list, [&] { files.List(from, entries); });
        for (const pv::FileEntry& entry : entries) {
            if (entry.kind != pv::EntryKind::File) continue;
            ++count;
            const std::string path = from + "/" + entry.name;
            const std::string temporary = to + "/.pressvault.00000000" + std::to_string(count);
            Timed(lookup, [&] { (void)files.Lookup(path); });
            struct stat st;
            int out = -1;
            Timed(copy, [&] {
                const int in = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
                fstat(in, &st);
                out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                while (copy_file_range(in, nullptr, out, nullptr, size_t{64} << 20, 0) > 0) {
                }
                close(in);
            });
            Timed(times, [&] {
                fchmod(out, st.st_mode & 07777);
                const struct timespec ts[2] = {st.st_atim, st.st_mtim};
                futimens(out, ts);
                close(out);
            });
            Timed(rename, [&] { ::rename(temporary.c_str(), (to + "/" + entry.name).c_str()); });
            pv::CopyStats stats;
            Timed(whole, [&] { files.CopyInto(path, viaLayer, {}, stats); });
        }
    }
    if (count == 0) return 1;
    for (const Step* step : {&list, &lookup, &copy, &times, &rename, &whole}) {
        const double us = std::chrono::duration<double, std::micro>(step->spent).count();
        std::printf("%s\t%.2f\n", step->name, us / static_cast<double>(count));
    }
    return 0;
}
