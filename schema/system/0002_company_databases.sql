-- The company database of a company of the group, for the windows that work on two companies at
-- once: on SQLite a file of the company folder, on PostgreSQL a database on the same server.
ALTER TABLE COMP ADD COLUMN DB_NAME VARCHAR(120);
