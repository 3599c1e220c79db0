#pragma once
// The project whose file is being read on this thread. A project is read into a model of its own
// before it replaces the open one, so items that name a scene look the name up here meanwhile.
namespace Edit {

class Project;

// The project being read on this thread, or null.
const Project*& readingProject();

// Marks a project as the one being read for the scope's lifetime.
class ReadingProjectScope {
public:
    explicit ReadingProjectScope(const Project& project) : previous_(readingProject()) { readingProject() = &project; }
    ~ReadingProjectScope() { readingProject() = previous_; }
    ReadingProjectScope(const ReadingProjectScope&) = delete;
    ReadingProjectScope& operator=(const ReadingProjectScope&) = delete;

private:
    const Project* previous_;
};

}  // namespace Edit
