// scripted_input.cpp — replaying scripted key, mouse and close events.
#include "tests/support/doubles.h"

namespace plat {

void ScriptedInput::Poll(InputState& state) {
    const uint64_t frame = PresentCount();
    while (next < events.size() && events[next].frame <= frame) {
        const Event& e = events[next++];
        switch (e.kind) {
            case 0: state.Release(e.code); break;
            case 1: state.Press(e.code); break;
            case 2: state.typed.push_back(e.code); break;
            case 3: state.ReleaseMouse(e.code); break;
            case 4: state.PressMouse(e.code); break;
            case 5: state.closeRequested = true; break;
            case 6: state.focusLost = true; state.background = true; break;
            case 7: state.focusLost = true; state.hidden = true; break;
            case 8: state.hidden = false; break;
            case 9: state.background = false; break;
            default: break;
        }
    }
    if (onPoll) onPoll(frame, state);
}

}  // namespace plat
