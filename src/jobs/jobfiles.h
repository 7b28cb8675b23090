#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class EmcFiles;

// Naming of job files in the media folder. Job names come from any host on the network,
// so a name is cleaned before it becomes part of a path.
namespace JobFiles {

extern const char* const extension;       // ".tovarn"
extern const char* const duplicateSuffix; // ".temp"
const int maxDuplicateSuffixes = 11;

// The name from a job-name block: cut at the first NUL, "/" and control characters
// replaced by "_", a leading "." by "_", empty becomes "job", and cut to a length that
// leaves room for the extension and every duplicate suffix in one file name.
QString CleanJobName(const QByteArray& data);

// The name a job is shown by: the file name of `path` without the job extension (any
// case); dots inside the name stay ("logo.v2.tovarn" is "logo.v2").
QString JobName(const QString& path);

// `folder` + "/" + `name` + extension; empty when the result would not lie directly in
// `folder`.
QString JobFilePath(const QString& folder, const QString& name);

// A path for a new job file: `path` itself when free, else with ".temp" appended until
// free, at most eleven times; the eleventh form is freed by deleting what is there. The
// chosen file is created empty, so receptions side by side never choose the same one.
QString FreeJobFileName(const QString& path);

// The first free one of `path`, then `path` with " (2)", " (3)", ... before the extension,
// created empty so that no other job takes it; empty when none can be made. A job never
// takes the place of another one of the same name.
QString ReserveKeptName(const QString& path);

// Moves a job file received under a ".temp" name to the name it keeps: without its trailing
// ".temp" suffixes, numbered as ReserveKeptName does. The new path; empty when it stays.
QString KeepJobFile(const QString& tempPath);

// Where a copy of the job file `source` is kept in `folder`: its name cleaned as a received
// job's name is and reserved as ReserveKeptName does; empty when none can be made.
QString ReserveCopyName(const QString& folder, const QString& source);

// The file operations job files are written and synced through.
EmcFiles& Files();

// A job file being received carries a hidden mark beside it until it is whole and on the
// storage, so a reception cut off by a crash or a power cut is known after the restart.

// Marks `path` as being received, with the mark on the storage, then opens the file for
// writing, empty. The descriptor, or -1 (errno set).
int OpenJobFile(const QString& path);

// Makes a whole job file last: its bytes, then its mark's removal in its folder. True once
// both are on the storage; a job is reported saved only then.
bool CommitJobFile(const QString& path);

// True while `path` carries its mark: a reception writes it, or one was cut off.
bool IsMarked(const QString& path);
// The names of the job files in `folder` that carry their mark, from one listing.
QStringList MarkedJobs(const QString& folder);

// Deletes the job file of a failed reception, then its mark once the deletion is on the
// storage (the mark stays when it cannot be made so).
void DiscardJobFile(const QString& path);

// Deletes what receptions cut off left in `folder`: marked job files and empty ones, then
// the marks. Run before the folder's jobs are listed.
void RemoveUnfinished(const QString& folder);

// A test installs its own file operations for job files (not owned); nullptr restores the
// machine's.
void SetFiles(EmcFiles* files);

// True when `error` tells that the storage has no room left.
bool IsNoSpace(int error);
// The operator's message for a job that was not saved because the storage is full.
QString StorageFullText(const QString& path);

// Runs "/bin/sync".
void SyncStorage();

} // namespace JobFiles
