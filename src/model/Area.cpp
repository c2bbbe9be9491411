#include "model/Area.h"

TEcho::TEcho() = default;
TEcho::~TEcho() {
    // The base's scan thread reads Path: the base goes first.
    Base.reset();
}
