// One step of the chaos test, as it is recorded and replayed: what a hand, a desktop or a
// screen reader does and which of the program's windows it aims at, never when. Each action
// is one line of text (FormatAction, ParseAction); a replay file is such lines in order.
//
//   click TARGET POINT BUTTON            doubleclick TARGET POINT BUTTON
//   drag TARGET POINT TARGET POINT BUTTON   move TARGET POINT
//   key CHORD                            paste BOX selectall|keep "TEXT"
//   close TARGET direct|manager          press TARGET CHOICE CHOICE | press TARGET "NAME"
//   pressmenu CHOICE                     endsession        terminate
//
// TARGET is a window by its part in the program (main, palette, about, message, popup,
// viewer), top (the program's window highest in the stack) or screen (the whole root
// window). POINT is @NAME, a named place of that window (Hotspots.h), #K, a place picked
// among those of whatever window the action lands on, or X,Y in 1/10000 of its width and
// height. CHORD is modifiers and a key joined by "+" ("ctrl+a", "F1"). A
// CHOICE is in 0..9999 and picks among what is there at the time, in the tree's order; a
// NAME picks the first pressable thing of that accessible name (a hand-written replay's way).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace chromvis::chaos {

enum class Target { Top, Main, Palette, About, Message, Popup, Viewer, Screen };

enum class Kind { Click, DoubleClick, Drag, Move, Key, Paste, Close, Press, PressMenuItem, EndSession, Terminate };

inline constexpr int kChoiceRange = 10000;

struct Point {
    std::string hotspot;  // @NAME; empty for the others
    int place = -1;       // #K: the K/10000th of the named places of whatever window is aimed at
    int x = 0, y = 0;     // X,Y: 0..9999 of the window's width and height
};

struct Action {
    Kind kind = Kind::Move;
    Target target = Target::Top;
    Point at;
    Target toTarget = Target::Top;  // where a drag ends
    Point to;
    int button = 1;
    std::string chord;
    int box = 0;  // a paste's text box: 0 red, 1 green, 2 blue, 3 HTML code
    bool selectAll = false;
    std::string text;
    bool throughManager = false;  // a close request through the window manager
    int choice = 0, subChoice = 0;
    std::string name;  // a press by name instead of by choice
};

std::string TargetName(Target target);

// A CHORD's keys as X keysyms: the modifiers in the order they go down, then the key.
struct Chord {
    std::vector<std::uint32_t> modifiers;
    std::uint32_t keysym = 0;
};
std::optional<Chord> ParseChord(const std::string& chord);

std::string FormatAction(const Action& action);
// Nothing for a line that is no action.
std::optional<Action> ParseAction(const std::string& line);

// The stream of actions of a sequence number. It depends on the sequence alone, not on what the program does,
// so a sequence always yields the same actions; the weights lean toward the program's windows.
class ActionGenerator {
public:
    explicit ActionGenerator(std::uint64_t sequence) : m_state(sequence) {}
    Action Next();

private:
    std::uint64_t NextBits();
    int Below(int n);
    Target PointerTarget();
    Point PointIn(Target target);
    std::string Chord();
    std::string PasteText();

    std::uint64_t m_state;
};

}  // namespace chromvis::chaos
