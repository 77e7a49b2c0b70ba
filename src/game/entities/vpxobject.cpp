#include "vpxgameimp.h"

VPXObject::VPXObject(std::int32_t kind, std::int32_t size, std::int32_t color, const SPLShape& shape)
    : kind(kind), size(size), color(color) {
  body = gameModule().physics->addShape(shape);
  body->setClient(this);
}

VPXObject::~VPXObject() {
  gameModule().physics->removeShape(body);
}
