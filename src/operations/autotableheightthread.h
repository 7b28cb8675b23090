#pragma once

#include <QThread>
#include <atomic>

class Motion;

// The result of the table height search.
enum AUTO_TABLE_HEIGHT_ERROR
{
    ERROR_OK = 0,
    ERROR_STOP_BY_USER = 1,
    ERROR_COMMUNICATION = 2,
    ERROR_LASER_MISALIGNED = 3,
    ERROR_TABLE_MOVEMENT = 4,
};

// Finds the table height for the garment on it with the table board's laser: lowers the
// Z axis to its bottom, moves the table under the laser, raises it until the beam breaks,
// then lowers it in back-down steps until the beam is clear. For the full platen the table
// must also travel in to the print start and out again without an obstruction, each
// failed travel costing another back-down step. The table never backs down further than
// it rose: a beam still broken then is a misaligned laser.
class AutoTableHeightThread : public QThread
{
    Q_OBJECT

public:
    enum TableType
    {
        UPPER = 0,
        MIDDLE = 1,
        LOWER = 2,
        FULL = 3,
    };

    static constexpr int Z_TIMEOUT_MS = 15000;
    static constexpr int BACKDOWN_TIMEOUT_MS = 9000;
    static constexpr int MOVE_TIMEOUT_MS = 15000;
    static constexpr int MOVE_OUT_TIMEOUT_MS = 20000;
    static constexpr int OBSTRUCTION_SETTLE_MS = 500;
    static constexpr float DEFAULT_POSITION = 10.5f;
    static constexpr float MAX_POSITION_ERROR = 0.5f; // inches

    AutoTableHeightThread(Motion* tableMotion, int tableType);

    AUTO_TABLE_HEIGHT_ERROR Failed() const { return AUTO_TABLE_HEIGHT_ERROR(failed.load()); }
    // Ends the search at its next check with ERROR_STOP_BY_USER.
    void Quit() { failed = ERROR_STOP_BY_USER; }

    // Where the table stands under the laser for a table type, in inches.
    static float StartPosition(int tableType);

protected:
    void run() override;

private:
    // Laser on, Z to the bottom, the table under the laser, Z up until the beam breaks;
    // `risen` is the steps the table rose. False for the early end.
    bool FindBeam(float position, int* risen);
    // Lowers the table in back-down steps until the beam is clear and, for the full
    // platen, until it travels in and out freely. A Quit() ends it after the running step;
    // the search then ends as it does after success.
    void BackDown(float position, int risen);
    // Moves the table with the obstruction check and reads how far it stayed from
    // `inches`; false, with the failure set, when that could not be read.
    bool TravelError(float inches, int timeoutMs, float* error);
    // False, with ERROR_COMMUNICATION set, when `answered` is false.
    bool Answered(bool answered);
    bool Ok() const { return failed.load() == ERROR_OK; }
    void Fail(AUTO_TABLE_HEIGHT_ERROR error) { failed = error; }
    void NormalEnd();
    void EarlyEnd();

    Motion* motion;
    const int tableType;
    std::atomic<int> failed{ERROR_OK};
};
