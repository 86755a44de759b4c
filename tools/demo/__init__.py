"""The demo payroll server's parts: its data set, its query interpreter and
its timeclock import check. tools/demo_payroll_server.py runs them."""
