// Connects to the display as the program does, lets the application go, and then logs through
// the toolkit's message handler, as a library's teardown may: the process must end with the
// status it returns, not as if the display had been lost.
#include "platform/DisplayConnection.h"

#include <QtGlobal>

int main(int argc, char** argv)
{
    chromvis::ConnectToDisplay(argc, argv, "message-after-application").reset();
    qWarning("a message after the application has gone");
    return 0;
}
