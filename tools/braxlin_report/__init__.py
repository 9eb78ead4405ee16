"""Reads a braxlin report file and turns its profile tables into a tidy CSV,
a CF NetCDF file and PNG plots."""

from .report_reader import COLUMNS, ProfileReport, ReportError, read_report

__all__ = ["COLUMNS", "ProfileReport", "ReportError", "read_report"]
