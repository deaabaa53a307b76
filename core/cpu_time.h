// The system's figures of the process that the run's limits and reports use: CPU time and
// peak memory. Every reading of them goes through here, so that the time limit, the progress
// line, the report and the statistics all count the same thing.
#pragma once

#include <sys/resource.h>

double cpu_seconds(const rusage& ru);  // user plus system time of one rusage reading
double self_cpu_seconds();             // of this process alone
double process_cpu_seconds();          // of this process and its ended, waited-for children
void self_cpu_times(double& usr_secs, double& sys_secs);  // this process's, split
double thread_cpu_seconds();           // of the calling thread
double peak_memory_mb();  // the peak resident memory of the process or its largest child, in MiB
