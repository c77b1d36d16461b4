// scripted_input.cpp — replaying scripted key, mouse and close events.
#include "tests/support/doubles.h"

namespace plat {

void ScriptedInput::Poll(InputState& state) {
    // The frame is the present count at poll time. Every event scheduled for this frame or an
    // earlier one is replayed in list order, and next keeps its place so each event fires once.
    const uint64_t frame = PresentCount();
    while (next < events.size() && events[next].frame <= frame) {
        const Event& e = events[next++];
        switch (e.kind) {
            case Kind::KeyUp: state.Release(e.code); break;
            case Kind::KeyDown: state.Press(e.code); break;
            case Kind::Char: state.typed.push_back(e.code); break;
            case Kind::MouseUp: state.ReleaseMouse(e.code); break;
            case Kind::MouseDown: state.PressMouse(e.code); break;
            case Kind::Close: state.closeRequested = true; break;
            case Kind::FocusLost: state.focusLost = true; state.background = true; break;
            case Kind::Minimised: state.focusLost = true; state.hidden = true; break;
            case Kind::Restored: state.hidden = false; break;
            case Kind::FocusBack: state.background = false; break;
        }
    }
    // The callback runs after the scripted events, so it sees their effect on this poll and can
    // change it.
    if (onPoll) onPoll(frame, state);
}

}  // namespace plat
