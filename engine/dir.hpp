#pragma once
// The directories a name can be looked up in (see files.hpp).

namespace engine {

enum class Dir { Resource, Documents, Temporary };

}  // namespace engine
