// Plain driver for the fuzz targets: feeds every file of the given folders (or
// the given files) to the target once, so the corpora replay under the
// sanitizers in the ordinary test run.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// A target may drop what it keeps between inputs here, while the program's
// statics still stand (a page's picture thread may be decoding).
extern "C" void fuzz_replay_end() __attribute__((weak));

namespace
{
int replay_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return 1;
}
}

int main(int argc, char** argv)
{
    int count = 0;
    for (int i = 1; i < argc; ++i)
    {
        std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p))
        {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(p))
                if (entry.is_regular_file())
                    count += replay_file(entry.path());
        }
        else if (std::filesystem::is_regular_file(p))
            count += replay_file(p);
    }
    if (fuzz_replay_end)
        fuzz_replay_end();
    std::printf("replayed %d inputs\n", count);
    return count > 0 ? 0 : 1;
}
