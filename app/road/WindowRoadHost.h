// The main window as the request road's host: its links, its wait loop, its status
// line and error list.
#pragma once

#include "app/road/RequestRoad.h"

#include <memory>

class CQuarrowDlg;

std::unique_ptr<RequestRoad::Host> MakeWindowRoadHost(CQuarrowDlg& main);
