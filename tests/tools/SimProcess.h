// Runs bacnet-sim as a child process on loopback and reads the lines it prints.
#pragma once

#include <string>
#include <vector>

#include "tests/peers/PeerProcess.h"

namespace QuarrowTest
{

class SimProcess : public PeerProcess
{
  public:
    explicit SimProcess(const std::vector<std::string>& arguments) : PeerProcess(BACNET_SIM_PATH, arguments)
    {
    }
};

} // namespace QuarrowTest
