// The main window's connections used by the settings sheet and the web client.
#include "app/settingspages/MainWindowSeams.h"

MainWindowSeams theMainWindowSeams;

int SeamShowFYI(unsigned number, unsigned type)
{
    return theMainWindowSeams.showFYI ? theMainWindowSeams.showFYI(number, true, type) : 0;
}
