// What the loopback benchmarks share: the program's folders in a folder of the
// benchmark's own, and bacnet-sim devices whose request lines are read away so
// that none of them ever blocks on a full pipe.
#pragma once

#include "settings/Folders.h"
#include "tests/peers/PeerProcess.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace benchpeers
{

// HOME and the documents folder point into a fresh folder, removed at the end.
struct Folders
{
    std::string home;
    Folders()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarrow-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            home = pattern;
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
        ResetFolderCaches();
    }
    ~Folders()
    {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;
};

// One bacnet-sim at an address and port, with its options (a lifetime of 600 s
// unless they name one); ready once constructed.
struct Simulator
{
    uint16_t port;
    std::unique_ptr<QuarrowTest::PeerProcess> process;
    std::thread reader;
    Simulator(const std::string& address, uint16_t port_, const std::vector<std::string>& options = {})
        : port(port_)
    {
        std::vector<std::string> args{"--address", address, "--port", std::to_string(port)};
        args.insert(args.end(), options.begin(), options.end());
        if (std::find(options.begin(), options.end(), "--lifetime") == options.end())
            args.insert(args.end(), {"--lifetime", "600"});
        process = std::make_unique<QuarrowTest::PeerProcess>(BACNET_SIM_PATH, args);
        process->ReadLine();
        reader = std::thread(
            [this]
            {
                while (!process->ReadLine(60000).empty())
                {
                }
            });
    }
    ~Simulator()
    {
        process->Stop();
        reader.join();
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;
};

} // namespace benchpeers
