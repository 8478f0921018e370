<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>CaptionsTab</name>
    <message numerus="yes">
        <source>At most %n characters per line</source>
        <translation>
            <numerusform>At most %n character per line</numerusform>
            <numerusform>At most %n characters per line</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n words to check</source>
        <translation>
            <numerusform>%n word to check</numerusform>
            <numerusform>%n words to check</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ScriptDialog</name>
    <message numerus="yes">
        <source>%n words</source>
        <translation>
            <numerusform>%n word</numerusform>
            <numerusform>%n words</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>orvana::FindPart</name>
    <message numerus="yes">
        <source>Replaced %n</source>
        <translation>
            <numerusform>Replaced %n</numerusform>
            <numerusform>Replaced %n</numerusform>
        </translation>
    </message>
</context>
</TS>
