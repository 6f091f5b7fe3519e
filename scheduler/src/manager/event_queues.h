// The two event queues (new mail, document updates): per database, the tasks that wait for
// the database's next event.
#pragma once

#include <cstdint>

#include "common/lists.h"
#include "common/owned_text.h"
#include "manager/task_queues.h"

namespace skdr {

class SkdrEventDb : public SkdrListNode {
  public:
    OwnedText path;
    TIMEDATE last_event{};  // earliest when none yet
    SkdrTaskList tasks;
};

class SkdrEventQueue : public CoreObject {
  public:
    enum Kind { kNewMail = 0, kDocUpdate = 1 };
    explicit SkdrEventQueue(int kind) : kind_(kind) {}
    virtual ~SkdrEventQueue() = default;

    // The task waits in its database's entry (made when missing) unless an event came since it
    // last started; then it is scheduled again at once. 263 when the entry cannot be made (the
    // task is then the caller's).
    CoreStatus AddTask(SkdrAgentTask* task);
    // An event for the database (none when it has no entry): its waiting tasks go to the
    // Scheduled Task Queue at their next run after the event.
    void OnEvent(const char* path);
    // Removes and deletes the first waiting task of the note; true when there was one.
    bool RemoveTask(const char* path, CoreNoteId note_id);
    // Tasks that last ran the minutes ago or earlier go back to the Scheduled Task Queue.
    void MoveOldTasks(int32_t minutes);
    // Deletes every waiting task and every entry.
    void ReleaseAll();
    uint32_t TaskCount() const;
    uint32_t DatabaseCount() const { return entries_.count(); }
    SkdrEventDb* Find(const char* path) const;
    int kind() const { return kind_; }
    const SkdrList& entries() const { return entries_; }

  private:
    int kind_;
    SkdrList entries_;
};

}  // namespace skdr
