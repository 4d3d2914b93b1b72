// node run_sql.mjs FILE: runs the DuckDB statements of FILE (one per ";\n") in an in-memory database, for the
// benches. @duckdb/node-api is installed into this folder by the bench that needs it.
import { readFileSync } from 'node:fs';
import { DuckDBInstance } from '@duckdb/node-api';

const script = readFileSync(process.argv[2], 'utf8');
const instance = await DuckDBInstance.create(':memory:');
const con = await instance.connect();
for (const statement of script.split(/;\s*\n/)) {
    if (statement.trim()) await con.run(statement);
}
