"""Batches of vorbix problems: a manifest expanded into job folders, run with GNU parallel or
as a Slurm array job, and reported as one table."""
