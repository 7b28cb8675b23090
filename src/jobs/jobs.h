#pragma once

#include "jobs/jobinfo.h"

// The store of received jobs.
class Jobs
{
public:
    // The record of the job shown on the main screen; one per process.
    static JobInfo& GetJobInfo();
};
