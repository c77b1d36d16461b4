// frontend.h — the title and menu loop between games.
#pragma once

// Runs the front end; leaves only through Farewell.
void FrontEnd();
