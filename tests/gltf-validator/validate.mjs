// Runs the Khronos glTF validator on mesh files: node validate.mjs FILE...
// External images are read from beside each file, as a viewer would. Prints one line per file and every
// error and warning; exits 1 when any file has an error or a warning, 2 when a file cannot be read.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import validator from 'gltf-validator';

let failed = 0;
for (const file of process.argv.slice(2)) {
    let bytes;
    try {
        bytes = new Uint8Array(await readFile(file));
    } catch (error) {
        console.log(`${file}: cannot be read: ${error.message}`);
        process.exitCode = 2;
        continue;
    }
    const report = await validator.validateBytes(bytes, {
        uri: path.basename(file),
        format: 'glb',
        maxIssues: 50,
        externalResourceFunction: (uri) =>
            readFile(path.resolve(path.dirname(file), decodeURIComponent(uri))).then((data) => new Uint8Array(data)),
    });
    const issues = report.issues;
    console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ${issues.numInfos} infos`);
    for (const message of issues.messages) {
        if (message.severity <= 1) {
            console.log(`  ${message.severity === 0 ? 'error' : 'warning'} ${message.code} at ${message.pointer ?? ''}: ${message.message}`);
        }
    }
    if (issues.numErrors > 0 || issues.numWarnings > 0) {
        failed += 1;
    }
}
if (failed > 0 && process.exitCode === undefined) {
    process.exitCode = 1;
}
