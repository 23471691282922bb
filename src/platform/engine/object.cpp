/*
 * Numbers objects from 1 in construction order and empties each one's shared handle on
 * destruction.
 */
#include "platform/engine/object.h"

namespace engine {

namespace {
uint64_t g_NextInstanceId = 1;
}

Object::Object() : m_InstanceId(g_NextInstanceId++), m_Handle(std::make_shared<detail::Handle>()) {
  m_Handle->target = this;
}

Object::~Object() { m_Handle->target = nullptr; }

}  // namespace engine
