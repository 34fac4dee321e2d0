#pragma once
// The end of the user's session, as the system announces it to a program: SIGTERM at a logout
// or shutdown, SIGHUP when its terminal goes, SIGINT for Ctrl+C. Left to their defaults they
// would kill the program wherever it is; caught, they end it through its event loop like a
// close, whatever menu or window is open, with status 0. A second one, of any of them, ends it
// at once as the signal's default does: the first has not ended it, and nothing else would.
namespace chromvis {

// Call once, after the application object exists.
void EndOnSessionSignals();

}  // namespace chromvis
