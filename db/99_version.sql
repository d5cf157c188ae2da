-- The version of this schema (the program's Schema::Current()); an older database is brought up to
-- it by the program's numbered upgrade steps.
PRAGMA user_version = 10;
