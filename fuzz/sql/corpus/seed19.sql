Select text1 into [a结果#txt] FROM [a#txt] where text1 not in ('x',
'y')