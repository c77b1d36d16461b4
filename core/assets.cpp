// assets.cpp — the handle tables of everything loaded for the open display.
#include "core/assets.h"

#include <algorithm>
#include <iterator>

AssetState Assets;

