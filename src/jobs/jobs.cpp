#include "jobs/jobs.h"

JobInfo& Jobs::GetJobInfo()
{
    static JobInfo jobInfo;
    return jobInfo;
}
