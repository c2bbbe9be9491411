#include "model/Area.h"

Area::Area() = default;
Area::~Area() {
    // The base's scan thread reads Path: the base goes first.
    Base.reset();
}
